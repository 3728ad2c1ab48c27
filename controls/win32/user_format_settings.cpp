/*
 * Reads the separators, currency symbol and the two currency layout codes of the Windows user
 * locale into a FormatSettings, with a fallback for each.
 */
#include "user_format_settings.h"

#include <windows.h>

#include <string>

#include "win32/utf8.h"

namespace tq735 {

namespace {

std::string LocaleText(LCTYPE type, const std::string &otherwise)
{
    wchar_t buffer[32] = {};
    const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 32);
    // The returned length includes the NUL: 0 is a failure, as when the value exceeds 32
    // characters, and 1 an empty value; both give the fallback.
    return length > 1 ? Utf8(std::wstring(buffer, length - 1)) : otherwise;
}

std::uint8_t LocaleNumber(LCTYPE type, std::uint8_t last)
{
    DWORD number = 0;
    // With LOCALE_RETURN_NUMBER the buffer holds a DWORD, sized here in wide characters (2); a
    // failure or a code above last, e.g. 16 for INEGCURR, gives 0.
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, type | LOCALE_RETURN_NUMBER,
                        reinterpret_cast<LPWSTR>(&number), sizeof number / sizeof(wchar_t)) ||
        number > last)
        return 0;
    return static_cast<std::uint8_t>(number);
}

} // namespace

FormatSettings UserFormatSettings()
{
    FormatSettings settings;
    settings.decimal_separator = LocaleText(LOCALE_SDECIMAL, ".");
    settings.thousand_separator = LocaleText(LOCALE_STHOUSAND, std::string());
    settings.currency_string = LocaleText(LOCALE_SCURRENCY, std::string());
    settings.currency_format = LocaleNumber(LOCALE_ICURRENCY, 3);
    settings.neg_curr_format = LocaleNumber(LOCALE_INEGCURR, 15);
    return settings;
}

} // namespace tq735
