/*
 * Converts text between UTF-8 and UTF-16 with the Windows conversion calls, asking for the output
 * size first and then converting into a buffer of that size.
 */
#include "win32/utf8.h"

#include <windows.h>

namespace tq735 {

std::wstring Utf16(const std::string &text)
{
    // An input length of 0 makes the conversion call fail, so empty text returns early.
    if (text.empty())
        return std::wstring();
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    // The second call fills exactly the length the first reported; the explicit input size means
    // no terminator is written or counted.
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

std::string Utf8(const std::wstring &text)
{
    if (text.empty())
        return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string narrow(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                        length, nullptr, nullptr);
    return narrow;
}

} // namespace tq735
