// The command-line client's value parsers against any text: each either
// gives an in-range value or refuses the text with a message that quotes it.
// The whole-number parsers are held against a plain digit-by-digit reading;
// the command line as a whole must end in a run or a usage error.
//
// The first input byte picks the parser; the rest is the text, and for the
// command line its arguments, separated by zero bytes.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "arguments.h"
#include "command_line.h"
#include "fuzz_check.h"
#include "value_parsing.h"

using namespace tq735;

namespace {

// The value of a text of decimal digits only, if it is at most `limit`.
std::optional<uint64_t> DigitsUpTo(const std::string &text, uint64_t limit)
{
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The value a parse gave, none when it refused the text.
template <typename T> std::optional<T> Accepted(const Result<T> &parsed)
{
    return parsed ? std::optional<T>(*parsed) : std::nullopt;
}

template <typename T> void CheckShape(const Result<T> &parsed, const std::string &text)
{
    if (!parsed)
        FUZZ_CHECK(parsed.Reason().find("'" + text + "'") != std::string::npos);
}

void CheckOutputs(const std::string &text)
{
    const Result<uint8_t> parsed = ParseOutputs(text);
    CheckShape(parsed, text);
    const bool decimal = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    if (decimal)
        FUZZ_CHECK(Accepted(parsed) == DigitsUpTo(text, 255));
    // Names and "none" reach only OUT1..OUT6 and ENABLE; bit 7 takes a number.
    if (parsed && (text.empty() || text[0] < '0' || text[0] > '9'))
        FUZZ_CHECK((*parsed & 0x80) == 0);
}

void CheckThreshold(const std::string &text)
{
    const Result<uint8_t> parsed = ParseThreshold(text);
    CheckShape(parsed, text);
    const auto expected = DigitsUpTo(text, 255);
    FUZZ_CHECK(parsed.Ok() == expected.has_value());
    if (expected)
        FUZZ_CHECK(*parsed == *expected);
}

void CheckInterval(const std::string &text)
{
    const Result<double> parsed = ParseInterval(text);
    CheckShape(parsed, text);
    if (!parsed)
        return;
    FUZZ_CHECK(*parsed >= 0.01 && *parsed <= 3600.0);
    char *end = nullptr;
    FUZZ_CHECK(std::strtod(text.c_str(), &end) == *parsed);
    FUZZ_CHECK(end == text.c_str() + text.size());
}

void CheckCount(const std::string &text)
{
    const Result<uint64_t> parsed = ParseCount(text);
    CheckShape(parsed, text);
    const auto expected = DigitsUpTo(text, std::numeric_limits<uint64_t>::max());
    FUZZ_CHECK(parsed.Ok() == (expected && *expected >= 1));
    if (parsed)
        FUZZ_CHECK(*parsed == *expected);
}

void CheckCommandLine(const std::string &text)
{
    std::vector<std::string> arguments{"tq735"};
    std::istringstream split(text);
    for (std::string argument; std::getline(split, argument, '\0');)
        arguments.push_back(argument);
    std::vector<const char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(argument.c_str());

    std::ostringstream out;
    std::ostringstream err;
    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    if (line.invocation) {
        FUZZ_CHECK(line.exit_code == kExitOk);
        FUZZ_CHECK(line.invocation->interval_s > 0.0 && line.invocation->interval_s <= 3600.0);
        FUZZ_CHECK(!line.invocation->count || *line.invocation->count >= 1);
    } else if (line.exit_code == kExitOk) {
        FUZZ_CHECK(!out.str().empty()); // help or version
    } else {
        FUZZ_CHECK(line.exit_code == kExitUsage && !err.str().empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    switch (data[0] % 5) {
    case 0:
        CheckOutputs(text);
        break;
    case 1:
        CheckThreshold(text);
        break;
    case 2:
        CheckInterval(text);
        break;
    case 3:
        CheckCount(text);
        break;
    default:
        CheckCommandLine(text);
        break;
    }
    return 0;
}
