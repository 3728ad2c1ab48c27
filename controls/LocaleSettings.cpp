#include "LocaleSettings.h"

#include <QLocale>
#include <QString>

#include "FloatToStr.h"

namespace {

constexpr std::uint8_t kPositivePatternCount = 4;
constexpr std::uint8_t kNegativePatternCount = 16;
// The usual negative form for each placement of the symbol: -$1, -1$, -$ 1, -1 $.
constexpr std::uint8_t kNegativeForPlacement[kPositivePatternCount] = {1, 5, 9, 8};

// Qt's amount in the terms of the fixed patterns: plain spaces, a hyphen for
// the minus sign and no direction marks.
std::string Normalized(const QString& amount, const QLocale& locale)
{
    QString text;
    for (const QChar c : amount) {
        if (c.isSpace())
            text += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Format)
            text += c;
    }
    text.replace(locale.negativeSign(), QStringLiteral("-"));
    return text.toStdString();
}

// The first pattern under which `value` reads as the locale writes it, if any.
bool FindPattern(FormatSettings& settings, std::uint8_t FormatSettings::*field, std::uint8_t patternCount,
                 double value, const QLocale& locale)
{
    const std::string wanted =
        Normalized(locale.toCurrencyString(value, QString::fromStdString(settings.CurrencyString), 0), locale);
    for (std::uint8_t pattern = 0; pattern < patternCount; ++pattern) {
        settings.*field = pattern;
        if (FloatToStrF(value, ffCurrency, 2, 0, settings) == wanted)
            return true;
    }
    return false;
}

}  // namespace

FormatSettings FormatSettingsFromLocale(const QLocale& locale)
{
    FormatSettings settings;
    const QString decimalPoint = locale.decimalPoint();
    if (!decimalPoint.isEmpty())
        settings.DecimalSeparator = decimalPoint.toStdString();
    settings.ThousandSeparator = locale.numberOptions() & QLocale::OmitGroupSeparator
                                     ? std::string()
                                     : locale.groupSeparator().toStdString();
    settings.CurrencyString = locale.currencySymbol(QLocale::CurrencySymbol).toStdString();

    if (!FindPattern(settings, &FormatSettings::CurrencyFormat, kPositivePatternCount, 1.0, locale))
        settings.CurrencyFormat = 0;
    if (!FindPattern(settings, &FormatSettings::NegCurrFormat, kNegativePatternCount, -1.0, locale))
        settings.NegCurrFormat = kNegativeForPlacement[settings.CurrencyFormat];
    return settings;
}

const FormatSettings& UserFormatSettings()
{
    static const FormatSettings settings = FormatSettingsFromLocale(QLocale());
    return settings;
}
