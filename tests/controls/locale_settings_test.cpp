/*
 * Checks that the format settings derived from a QLocale make FloatToStrF write plain numbers,
 * fixed numbers and currency amounts the same way Qt's own locale formatting does. AsRead first
 * evens out the characters a reader cannot tell apart. A parameterized test runs one body over a
 * list of locale names. Two further tests pin the currency layout taken from an Arabic-Egypt
 * locale, and check that UserFormatSettings equals the settings of the default locale and hands
 * back the same object on each call.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

#include "float_to_str.h"
#include "locale_settings.h"
#include "qt_printing.h"

namespace {

// Qt's and our amounts compared as a reader sees them: any space as a plain
// space, the minus sign as a hyphen, no direction marks.
QString AsRead(const QString &text, const QLocale &locale)
{
    QString read;
    // QChar::isSpace also counts the no-break and narrow spaces that some locales use as group
    // separators, so each of them becomes one plain space.
    for (const QChar c : text) {
        if (c.isSpace())
            read += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Format)
            read += c;
    }
    // The replacement runs after the loop, so a locale whose minus sign is not a hyphen still
    // compares equal to the hyphen on the other side.
    return read.replace(locale.negativeSign(), QStringLiteral("-"));
}

class LocaleNotation : public testing::TestWithParam<const char *> {};

TEST_P(LocaleNotation, ReadsLikeTheLocale)
{
    const QLocale locale(QString::fromLatin1(GetParam()));
    const FormatSettings settings = tq735::FormatSettingsFromLocale(locale);
    // Both sides use two decimals: 2 here, and the 'f', 2 precision or the currency precision 2 on
    // Qt's side.
    const auto ours = [&](double value, TFloatFormat format) {
        return AsRead(QString::fromStdString(FloatToStrF(value, format, 18, 2, settings)), locale);
    };
    // QLocale::toString groups thousands by default, so ffNumber is what has to match it here.
    EXPECT_EQ(ours(1234567.25, ffNumber), AsRead(locale.toString(1234567.25, 'f', 2), locale));
    EXPECT_EQ(ours(-0.5, ffFixed), AsRead(locale.toString(-0.5, 'f', 2), locale));
    // Both signs are checked because negative amounts follow their own layout, neg_curr_format,
    // not currency_format.
    for (const double amount : {1234567.5, -1234567.5}) {
        EXPECT_EQ(ours(amount, ffCurrency),
                  AsRead(locale.toCurrencyString(amount, locale.currencySymbol(), 2), locale))
            << amount;
    }
}

// Locales that group only from five integer digits on (es_ES, pl_PL) are left
// out: Qt 6.4 writes their seven-digit numbers as 1234.567.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleNotation,
                         testing::Values("en_US", "de_DE", "fr_FR", "ja_JP", "nl_NL", "de_CH",
                                         "pt_BR", "he_IL", "sv_SE", "C"));

TEST(LocaleNotation, AmountsWithOtherDigitsKeepTheSymbolInFront)
{
    const FormatSettings settings =
        tq735::FormatSettingsFromLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(settings.decimal_separator,
              QLocale(QLocale::Arabic, QLocale::Egypt).decimalPoint().toStdString());
    EXPECT_EQ(settings.currency_format, 0);
    EXPECT_EQ(settings.neg_curr_format, 1); // "-$1"
}

TEST(LocaleNotation, TheUsersSettingsAreThoseOfTheDefaultLocale)
{
    const FormatSettings expected = tq735::FormatSettingsFromLocale(QLocale());
    const FormatSettings &user = tq735::UserFormatSettings();
    EXPECT_EQ(user.decimal_separator, expected.decimal_separator);
    EXPECT_EQ(user.thousand_separator, expected.thousand_separator);
    EXPECT_EQ(user.currency_string, expected.currency_string);
    EXPECT_EQ(user.currency_format, expected.currency_format);
    EXPECT_EQ(user.neg_curr_format, expected.neg_curr_format);
    // The same address on a second call shows that the settings are built once and then held.
    EXPECT_EQ(&tq735::UserFormatSettings(), &user); // taken once
}

} // namespace
