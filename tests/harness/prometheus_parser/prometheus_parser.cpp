/*
 * Checks Prometheus text exposition line by line and returns either every HELP, TYPE and sample it
 * read or the first line it refuses, with that line's number, text and reason. A LineReader walks
 * one line with a cursor that only moves forward, and Take, Name and Quoted each consume what they
 * accept. Number turns the text after the single space into a double. ParsePrometheusText keeps
 * the families that already have samples and the name-and-labels series seen so far, so HELP and
 * TYPE must come before a family's first sample and no series repeats. Exposition::Value then
 * looks a sample up by exact name and label set.
 */
#include "prometheus_parser.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace tq735test {

namespace {

// The first character of a name is a letter, an underscore or a colon; digits are allowed only
// after it, through IsNameCharacter.
bool IsNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool IsNameCharacter(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

// Holds a reference to the line, not a copy, so the line must outlive the reader; at_ is the
// cursor and never passes line_.size().
class LineReader {
public:
    explicit LineReader(const std::string &line)
        : line_(line)
    {
    }

    bool AtEnd() const { return at_ == line_.size(); }
    // Consumes c only when it is the next character and otherwise leaves the cursor where it is,
    // so callers can try one alternative after another, such as '}' before ','.
    bool Take(char c)
    {
        if (AtEnd() || line_[at_] != c)
            return false;
        ++at_;
        return true;
    }
    // Takes the longest run of name characters; for label names (metric false) a colon may neither
    // start nor continue the run. For "up{job" it returns "up" and leaves the cursor on '{'. On
    // failure nothing is consumed.
    std::optional<std::string> Name(bool metric)
    {
        const size_t start = at_;
        if (AtEnd() || !IsNameStart(line_[at_]) || (!metric && line_[at_] == ':'))
            return std::nullopt;
        while (!AtEnd() && IsNameCharacter(line_[at_]) && (metric || line_[at_] != ':'))
            ++at_;
        return line_.substr(start, at_ - start);
    }
    // A quoted label value with \\, \" and \n as its only escapes.
    std::optional<std::string> Quoted()
    {
        // Returns the value without its quotes, e.g. "a\"b" as a"b. An unknown escape such as \t,
        // a trailing backslash or a missing closing quote gives nullopt with the cursor already
        // moved, so callers refuse the line at once.
        if (!Take('"'))
            return std::nullopt;
        std::string value;
        while (!AtEnd()) {
            const char c = line_[at_++];
            if (c == '"')
                return value;
            if (c != '\\') {
                value += c;
                continue;
            }
            if (AtEnd())
                return std::nullopt;
            const char escaped = line_[at_++];
            if (escaped == 'n')
                value += '\n';
            else if (escaped == '\\' || escaped == '"')
                value += escaped;
            else
                return std::nullopt;
        }
        return std::nullopt;
    }
    // Returns everything after the cursor, spaces included, and leaves the reader at its end.
    std::string Rest()
    {
        std::string rest = line_.substr(at_);
        at_ = line_.size();
        return rest;
    }

private:
    const std::string &line_;
    size_t at_ = 0;
};

// Only these three exact tokens stand for infinities and NaN. The character filter keeps out forms
// strtod would take, such as "inf", hex or leading spaces. The end check refuses a partial parse
// like "1.2.3", where strtod stops after "1.2".
std::optional<double> Number(const std::string &text)
{
    if (text == "+Inf")
        return HUGE_VAL;
    if (text == "-Inf")
        return -HUGE_VAL;
    if (text == "NaN")
        return NAN;
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return std::nullopt;
    char *end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

// Returns nullopt both when no sample matches and when more than one does. Labels compare as whole
// maps, so a sample with an extra label does not match.
std::optional<double> Exposition::Value(const std::string &name, const Labels &labels) const
{
    std::optional<double> found;
    for (const Sample &sample : samples) {
        if (sample.name == name && sample.labels == labels) {
            if (found)
                return std::nullopt;
            found = sample.value;
        }
    }
    return found;
}

ParsedExposition ParsePrometheusText(const std::string &text)
{
    if (text.empty())
        return {std::nullopt, "empty"};
    // Because the text is known to end with a newline, the loop below, which splits at each '\n',
    // reaches every line including the last.
    if (text.back() != '\n')
        return {std::nullopt, "the last line is not ended"};
    Exposition exposition;
    std::set<std::string> families_with_samples;
    std::set<std::pair<std::string, Labels>> series;
    size_t number = 0;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const std::string line = text.substr(start, end - start);
        // Lines are counted from 1, and the message quotes the line so that a failing test shows
        // it.
        const std::string where = "line " + std::to_string(++number) + " '" + line + "': ";
        auto refused = [&where](const std::string &why) {
            return ParsedExposition{std::nullopt, where + why};
        };
        LineReader reader(line);
        if (reader.Take('#')) {
            // Only "# HELP " and "# TYPE " are accepted; "#HELP" and any other comment are
            // refused.
            if (!reader.Take(' '))
                return refused("a comment must be '# HELP' or '# TYPE'");
            const std::string rest = reader.Rest();
            const bool help = rest.rfind("HELP ", 0) == 0, type = rest.rfind("TYPE ", 0) == 0;
            if (!help && !type)
                return refused("a comment must be '# HELP' or '# TYPE'");
            // Both prefixes are five characters long, so the body starts at the metric name.
            std::string body = rest.substr(5);
            LineReader inner(body);
            const auto name = inner.Name(true);
            // The name must be followed by a space, so a line "# TYPE up" with nothing after the
            // name is refused here.
            if (!name || !inner.Take(' '))
                return refused("no metric name");
            const std::string value = inner.Rest();
            // Once a family has a sample, its HELP and TYPE lines are closed.
            if (families_with_samples.count(*name))
                return refused("comes after the family's samples");
            // Picks the map this line fills, so the duplicate check and the store below apply to
            // HELP and TYPE separately.
            auto &kept = help ? exposition.help : exposition.types;
            if (kept.count(*name))
                return refused("given twice");
            if (type && value != "gauge" && value != "counter" && value != "untyped" &&
                value != "summary" && value != "histogram")
                return refused("unknown type");
            // "# HELP up " passes the space check but leaves an empty text, which is refused here.
            if (help && value.empty())
                return refused("empty help");
            kept[*name] = value;
            continue;
        }
        if (line.empty())
            return refused("empty line");
        Sample sample;
        const auto name = reader.Name(true);
        if (!name)
            return refused("no metric name");
        sample.name = *name;
        if (reader.Take('{')) {
            bool first = true;
            // Loops until '}', so "{}" gives no labels. A trailing comma, as in {a="1",}, fails at
            // the name check because '}' cannot start a name.
            while (!reader.Take('}')) {
                if (!first && !reader.Take(','))
                    return refused("labels must be separated by commas");
                first = false;
                const auto label = reader.Name(false);
                if (!label || !reader.Take('='))
                    return refused("a label must be NAME=\"VALUE\"");
                const auto value = reader.Quoted();
                if (!value)
                    return refused("a label value must be quoted with known escapes");
                if (!sample.labels.emplace(*label, *value).second)
                    return refused("a label given twice");
            }
        }
        // Exactly one space is allowed: a second space, or anything after the number, reaches
        // Number and fails there.
        if (!reader.Take(' '))
            return refused("no space before the value");
        const std::string rest = reader.Rest();
        // No timestamps: the textfile collector refuses them.
        const auto value = Number(rest);
        if (!value)
            return refused("the value is not one number");
        sample.value = *value;
        // Each family here is named as its samples are.
        const std::string &family = sample.name;
        // A sample needs a TYPE line first but not a HELP line. Because the family is the sample's
        // own name, a sample up_total needs a TYPE line for up_total itself.
        if (!exposition.types.count(family))
            return refused("a sample before its family's TYPE");
        // Label order in the text does not matter: {a="1",b="2"} and {b="2",a="1"} are the same
        // series.
        if (!series.emplace(sample.name, sample.labels).second)
            return refused("the same series twice");
        families_with_samples.insert(family);
        exposition.samples.push_back(sample);
    }
    // On success the error is empty.
    return {exposition, {}};
}

} // namespace tq735test
