/*
 * Turns a BusSetup into the tab-separated setup text and back. FormatBusSetup writes the events
 * record and then one converter record per converter in order, with "-" for an empty far side and
 * for no pinned latency. ParseBusSetup splits each line with Fields and hands converter records to
 * ParseConverter, which checks the field count and ranges through Number. Any bad line fails the
 * whole parse, so a reader never gets half a setup.
 */
#include "bus_setup.h"

#include <charconv>
#include <sstream>

namespace ft232r {

namespace {

constexpr char kNone[] = "-";

std::vector<std::string> Fields(const std::string &line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        // With no tab left, tab is npos and tab - start is huge, so substr takes the rest of the
        // line: "a" gives one field, and "a\t" gives "a" and an empty last field.
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

std::optional<unsigned> Number(const std::string &text, unsigned low, unsigned high)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole field must be digits: "12x" stops short of the end and fails, as do an empty field
    // and a value past unsigned; low and high are both allowed.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<ConverterSetup> ParseConverter(const std::vector<std::string> &fields)
{
    // The six fields are the record word, serial, description, far side, plugs and latency.
    if (fields.size() != 6 || fields[1].empty())
        return std::nullopt;
    ConverterSetup converter;
    converter.serial = fields[1];
    converter.description = fields[2];
    converter.far_side = fields[3] == kNone ? "" : fields[3];
    const auto plugs = Number(fields[4], 0, 1000000);
    if (!plugs)
        return std::nullopt;
    converter.plugs = *plugs;
    if (fields[5] != kNone) {
        const auto latency = Number(fields[5], 1, 255);
        if (!latency)
            return std::nullopt;
        converter.pinned_latency_ms = static_cast<uint8_t>(*latency);
    }
    return converter;
}

} // namespace

std::string FormatBusSetup(const BusSetup &setup)
{
    std::ostringstream text;
    text << "events\t" << setup.event_log << '\n';
    for (const ConverterSetup &converter : setup.converters) {
        text << "converter\t" << converter.serial << '\t' << converter.description << '\t'
             << (converter.far_side.empty() ? kNone : converter.far_side) << '\t' << converter.plugs
             << '\t';
        if (converter.pinned_latency_ms)
            text << unsigned{*converter.pinned_latency_ms};
        else
            text << kNone;
        text << '\n';
    }
    return text.str();
}

std::optional<BusSetup> ParseBusSetup(const std::string &text)
{
    BusSetup setup;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        const std::vector<std::string> fields = Fields(line);
        // An events line with any other field count falls to the last branch and fails; a later
        // events line replaces an earlier one.
        if (fields[0] == "events" && fields.size() == 2) {
            setup.event_log = fields[1];
        } else if (fields[0] == "converter") {
            auto converter = ParseConverter(fields);
            if (!converter)
                return std::nullopt;
            setup.converters.push_back(std::move(*converter));
        } else {
            return std::nullopt;
        }
    }
    return setup;
}

} // namespace ft232r
