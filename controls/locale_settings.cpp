#include "locale_settings.h"

#include <QLocale>
#include <QString>

#include "float_to_str.h"

namespace tq735 {

namespace {

constexpr std::uint8_t kPositivePatternCount = 4;
constexpr std::uint8_t kNegativePatternCount = 16;
// The usual negative form for each placement of the symbol: -$1, -1$, -$ 1, -1 $.
constexpr std::uint8_t kNegativeForPlacement[kPositivePatternCount] = {1, 5, 9, 8};

// Qt's amount in the terms of the fixed patterns: plain spaces, a hyphen for
// the minus sign and no direction marks.
std::string Normalized(const QString &amount, const QLocale &locale)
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
bool FindPattern(FormatSettings &settings, std::uint8_t FormatSettings::*field,
                 std::uint8_t pattern_count, double value, const QLocale &locale)
{
    const std::string wanted = Normalized(
        locale.toCurrencyString(value, QString::fromStdString(settings.currency_string), 0),
        locale);
    for (std::uint8_t pattern = 0; pattern < pattern_count; ++pattern) {
        settings.*field = pattern;
        if (FloatToStrF(value, ffCurrency, 2, 0, settings) == wanted)
            return true;
    }
    return false;
}

} // namespace

FormatSettings FormatSettingsFromLocale(const QLocale &locale)
{
    FormatSettings settings;
    const QString decimal_point = locale.decimalPoint();
    if (!decimal_point.isEmpty())
        settings.decimal_separator = decimal_point.toStdString();
    settings.thousand_separator = locale.numberOptions() & QLocale::OmitGroupSeparator
                                      ? std::string()
                                      : locale.groupSeparator().toStdString();
    settings.currency_string = locale.currencySymbol(QLocale::CurrencySymbol).toStdString();

    if (!FindPattern(settings, &FormatSettings::currency_format, kPositivePatternCount, 1.0,
                     locale))
        settings.currency_format = 0;
    if (!FindPattern(settings, &FormatSettings::neg_curr_format, kNegativePatternCount, -1.0,
                     locale))
        settings.neg_curr_format = kNegativeForPlacement[settings.currency_format];
    return settings;
}

const FormatSettings &UserFormatSettings()
{
    static const FormatSettings settings = FormatSettingsFromLocale(QLocale());
    return settings;
}

} // namespace tq735
