/*
 * Fills a FormatSettings from the Windows user locale, with a fallback for each text the locale
 * lacks and 0 for each layout code it lacks.
 */
#include "UserFormatSettings.h"

#include <windows.h>

#include <string>

#include "Utf8.h"

namespace {

std::string LocaleText(LCTYPE Type, const std::string& Otherwise)
{
    wchar_t Buffer[32] = {};
    const int Length = GetLocaleInfoW(LOCALE_USER_DEFAULT, Type, Buffer, 32);
    // Length counts the closing NUL, so 1 is an empty value and 0 a failed call, as for a value
    // longer than the 32-character buffer; both give Otherwise.
    return Length > 1 ? Utf8(std::wstring(Buffer, Length - 1)) : Otherwise;
}

std::uint8_t LocaleNumber(LCTYPE Type, std::uint8_t Last)
{
    DWORD Number = 0;
    // LOCALE_RETURN_NUMBER writes a DWORD in place of text; a failed call or a code above Last,
    // e.g. 4 for ICURRENCY, gives 0.
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, Type | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&Number),
                        sizeof Number / sizeof(wchar_t)) ||
        Number > Last)
        return 0;
    return static_cast<std::uint8_t>(Number);
}

}  // namespace

FormatSettings UserFormatSettings()
{
    FormatSettings Settings;
    Settings.DecimalSeparator = LocaleText(LOCALE_SDECIMAL, ".");
    Settings.ThousandSeparator = LocaleText(LOCALE_STHOUSAND, std::string());
    Settings.CurrencyString = LocaleText(LOCALE_SCURRENCY, std::string());
    Settings.CurrencyFormat = LocaleNumber(LOCALE_ICURRENCY, 3);
    Settings.NegCurrFormat = LocaleNumber(LOCALE_INEGCURR, 15);
    return Settings;
}
