/*
 * Turns typed text into board bytes: numbers go through WholeNumber with a 0..255 check, names are
 * matched against kOutputNames without regard to ASCII case, and every refusal quotes the input
 * with Quoted.
 */
#include "value_parsing.h"

#include "board_state.h"

namespace tq735 {

namespace {

// 0..255 from decimal or 0x-hex text; from_chars takes neither signs nor blanks.
std::optional<unsigned> ByteNumber(std::string_view text)
{
    std::optional<unsigned> value;
    // Plain "0x" has size 2 and falls to the decimal path, where it fails; "0x1FF" parses to 511
    // and is refused below.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        value = WholeNumber<unsigned>(text.substr(2), 16);
    else
        value = WholeNumber<unsigned>(text);
    if (value && *value > 0xFF)
        return std::nullopt;
    return value;
}

bool SameLetters(std::string_view a, std::string_view b)
{
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i]))
            return false;
    }
    return true;
}

std::optional<uint8_t> OutputMask(std::string_view name)
{
    for (const OutputName &output : kOutputNames) {
        if (SameLetters(name, output.name))
            return output.mask;
    }
    return std::nullopt;
}

} // namespace

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

Result<uint8_t> ParseOutputs(std::string_view text)
{
    // Empty text fails both checks and reaches the loop, which refuses it as an empty name.
    if (const auto number = ByteNumber(text))
        return uint8_t(*number);
    if (SameLetters(text, "none"))
        return uint8_t(0);

    const std::string refused = Quoted(text) + ": ";
    const std::string allowed =
        "; expected a number 0..255 (decimal or 0x-hex), 'none', or names from OUT1..OUT6, "
        "ENABLE separated by commas";
    // Text starting with a digit, such as "300" or "12a", is reported as a bad number rather than
    // as an unknown output name.
    if (!text.empty() && text.front() >= '0' && text.front() <= '9')
        return Error{refused + "out of range or not a number" + allowed};

    uint8_t bits = 0;
    std::string_view rest = text;
    while (true) {
        // "out1,Enable" ORs both masks and returns at the last name; a trailing comma leaves an
        // empty last name, which is refused.
        const size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        const auto mask = OutputMask(name);
        if (!mask) {
            const std::string what =
                name.empty() ? "an empty name" : "unknown output " + Quoted(name);
            return Error{refused + what + allowed};
        }
        bits |= *mask;
        if (comma == std::string_view::npos)
            return bits;
        rest.remove_prefix(comma + 1);
    }
}

Result<uint8_t> ParseThreshold(std::string_view text)
{
    const auto number = WholeNumber<unsigned>(text);
    if (!number || *number > kMaxDegrees)
        return Error{Quoted(text) + " is not a whole number of degrees from 0 to " +
                     std::to_string(kMaxDegrees)};
    return uint8_t(*number);
}

} // namespace tq735
