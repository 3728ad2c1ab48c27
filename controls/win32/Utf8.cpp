/*
 * Converts between UTF-8 std::string and UTF-16 std::wstring with the Windows code page calls,
 * each in two passes: measure, then fill.
 */
#include "Utf8.h"

#include <windows.h>

std::wstring Utf16(const std::string& Text)
{
    // The length query with an empty input fails and returns 0, so empty input is answered here.
    if (Text.empty())
        return std::wstring();
    // The input length is passed explicitly, so no terminator is counted and Length is the exact
    // size.
    const int Length = MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
    std::wstring Wide(Length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Wide.data(), Length);
    return Wide;
}

std::string Utf8(const std::wstring& Text)
{
    if (Text.empty())
        return std::string();
    const int Length = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string Narrow(Length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Narrow.data(), Length, nullptr,
                        nullptr);
    return Narrow;
}
