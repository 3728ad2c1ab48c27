/*
 * Tests the value parsers behind the tool's arguments. Each parser gets accepted texts with the
 * values they give, and malformed texts that must be refused with a message quoting the text.
 * ParseOutputs takes an 8-bit number in decimal or 0x hex, or a comma list of output names.
 * ParseThreshold takes whole degrees 0 to 255, ParseInterval takes seconds from 0.01 to 3600, and
 * ParseCount takes a positive 64-bit count.
 */
#include "arguments.h"

#include <string>

#include <gtest/gtest.h>

#include "value_parsing.h"

namespace tq735 {
namespace {

// One text and the value it must parse to.
template <typename T> struct Accepted {
    const char *text;
    T value;
};

// Prints the text of a case in test names' failure messages.
template <typename T> std::ostream &operator<<(std::ostream &out, const Accepted<T> &accepted)
{
    return out << '"' << accepted.text << '"';
}

// ASSERT ends the helper before the failed result would be dereferenced, and Reason shows why it
// failed.
template <typename T> void ExpectAccepted(const Result<T> &parsed, T value)
{
    ASSERT_TRUE(parsed.Ok()) << parsed.Reason();
    EXPECT_EQ(*parsed, value);
}

template <typename T> void ExpectRefused(const Result<T> &parsed, const std::string &text)
{
    // Empty input is quoted as '' in the message, so the search looks for that, because an empty
    // search string would match any message.
    ASSERT_FALSE(parsed.Ok());
    // The message quotes what was typed so that the user sees which value.
    EXPECT_NE(parsed.Reason().find(text.empty() ? std::string("''") : text), std::string::npos)
        << parsed.Reason();
}

class OutputsAccepted : public testing::TestWithParam<Accepted<uint8_t>> {};

TEST_P(OutputsAccepted, GiveTheBits)
{
    ExpectAccepted(ParseOutputs(GetParam().text), GetParam().value);
}

// Leading zeros stay decimal ("007" gives 7), the hex prefix takes either case, and 0x80 with bit
// 7 is accepted although no name reaches that bit.
INSTANTIATE_TEST_SUITE_P(Numbers, OutputsAccepted,
                         testing::Values(Accepted<uint8_t>{"0", 0}, Accepted<uint8_t>{"255", 255},
                                         Accepted<uint8_t>{"65", 0x41}, Accepted<uint8_t>{"007", 7},
                                         Accepted<uint8_t>{"0x61", 0x61},
                                         Accepted<uint8_t>{"0XfF", 0xFF},
                                         Accepted<uint8_t>{"0x0", 0},
                                         Accepted<uint8_t>{"0x80", 0x80}));

// Names take any case and are OR'd together, so a repeat counts once: "ENABLE,out1,OUT1" gives
// 0x40 | 0x01 = 0x41. "none" stands for 0.
INSTANTIATE_TEST_SUITE_P(
    Names, OutputsAccepted,
    testing::Values(Accepted<uint8_t>{"none", 0}, Accepted<uint8_t>{"NONE", 0},
                    Accepted<uint8_t>{"OUT1", 0x01}, Accepted<uint8_t>{"out6", 0x20},
                    Accepted<uint8_t>{"Enable", 0x40}, Accepted<uint8_t>{"OUT1,OUT6,ENABLE", 0x61},
                    Accepted<uint8_t>{"ENABLE,out1,OUT1", 0x41},
                    Accepted<uint8_t>{"OUT1,OUT2,OUT3,OUT4,OUT5,OUT6,ENABLE", 0x7F}));

class OutputsRefused : public testing::TestWithParam<const char *> {};

TEST_P(OutputsRefused, WithAMessage)
{
    ExpectRefused(ParseOutputs(GetParam()), GetParam());
}

// Refused: values outside 0..255, signs, spaces anywhere, a bare 0x, binary, trailing letters,
// names outside OUT1..OUT6 and ENABLE, empty list items, separators other than a lone comma, and
// none mixed with names.
INSTANTIATE_TEST_SUITE_P(Malformed, OutputsRefused,
                         testing::Values("", "256", "0x100", "-1", "+1", "0x", "1.5", " 1", "1 ",
                                         "0b11", "12abc", "OUT0", "OUT7", "BIT7", "OUT1,", ",OUT1",
                                         "OUT1,,OUT2", "OUT1 OUT2", "OUT1;OUT2", "none,OUT1",
                                         "OUT1, OUT2"));

class ThresholdAccepted : public testing::TestWithParam<Accepted<uint8_t>> {};

TEST_P(ThresholdAccepted, GivesTheDegrees)
{
    ExpectAccepted(ParseThreshold(GetParam().text), GetParam().value);
}

// Leading zeros are allowed and 255 is the top.
INSTANTIATE_TEST_SUITE_P(WholeDegrees, ThresholdAccepted,
                         testing::Values(Accepted<uint8_t>{"0", 0}, Accepted<uint8_t>{"45", 45},
                                         Accepted<uint8_t>{"045", 45},
                                         Accepted<uint8_t>{"255", 255}));

class ThresholdRefused : public testing::TestWithParam<const char *> {};

TEST_P(ThresholdRefused, WithAMessage)
{
    ExpectRefused(ParseThreshold(GetParam()), GetParam());
}

// No fractions, exponents, hex, units, signs or spaces; twenty digits must be refused as out of
// range, not wrapped.
INSTANTIATE_TEST_SUITE_P(Malformed, ThresholdRefused,
                         testing::Values("", "-1", "256", "1000", "99999999999999999999", "50.0",
                                         "50.5", "1e2", "0x10", "50C", " 50", "50 ", "+5",
                                         "fifty"));

class IntervalAccepted : public testing::TestWithParam<Accepted<double>> {};

TEST_P(IntervalAccepted, GivesTheSeconds)
{
    ExpectAccepted(ParseInterval(GetParam().text), GetParam().value);
}

// Decimal and exponent forms both work; 0.01 is the smallest and 3600 the largest accepted.
INSTANTIATE_TEST_SUITE_P(Seconds, IntervalAccepted,
                         testing::Values(Accepted<double>{"0.2", 0.2}, Accepted<double>{"1", 1.0},
                                         Accepted<double>{"1e-1", 0.1},
                                         Accepted<double>{"0.01", 0.01},
                                         Accepted<double>{"1e-2", 0.01},
                                         Accepted<double>{"3600", 3600.0}));

class IntervalRefused : public testing::TestWithParam<const char *> {};

TEST_P(IntervalRefused, WithAMessage)
{
    ExpectRefused(ParseInterval(GetParam()), GetParam());
}

// Refused: zero, values below 0.01 or above 3600, nan, inf, units, a lone dot, hex, a leading
// space and a comma as decimal mark.
INSTANTIATE_TEST_SUITE_P(Malformed, IntervalRefused,
                         testing::Values("", "0", "0.0", "-1", "0.009", "0.001", "1e-300", "3600.5",
                                         "1e9", "nan", "inf", "1s", ".", "0x1", " 1", "1,5"));

class CountAccepted : public testing::TestWithParam<Accepted<uint64_t>> {};

TEST_P(CountAccepted, GivesThePolls)
{
    ExpectAccepted(ParseCount(GetParam().text), GetParam().value);
}

// The whole uint64 range up to 18446744073709551615.
INSTANTIATE_TEST_SUITE_P(Polls, CountAccepted,
                         testing::Values(Accepted<uint64_t>{"1", 1}, Accepted<uint64_t>{"10", 10},
                                         Accepted<uint64_t>{"18446744073709551615", UINT64_MAX}));

class CountRefused : public testing::TestWithParam<const char *> {};

TEST_P(CountRefused, WithAMessage)
{
    ExpectRefused(ParseCount(GetParam()), GetParam());
}

// Zero is refused, and one past UINT64_MAX must be refused rather than wrap.
INSTANTIATE_TEST_SUITE_P(Malformed, CountRefused,
                         testing::Values("", "0", "-1", "1.0", "18446744073709551616", "x", "3 "));

} // namespace
} // namespace tq735
