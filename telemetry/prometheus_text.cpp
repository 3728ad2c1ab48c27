/*
 * Renders one board's PollHistory in the text exposition format. Exposition collects each family's
 * HELP and TYPE lines and its samples, and it puts the board label first in every sample.
 * PrometheusText always writes tq735_up and the two poll counters. It adds the board's values only
 * when the last poll succeeded, and the last-good timestamp only once one exists.
 * PrometheusBoardName turns a file path into the board label.
 */
#include "prometheus_text.h"

#include <cstdio>

#include "formatting.h"

namespace tq735 {

namespace {

// A label value: printable ASCII, with the backslash, the quote and the
// line break escaped as the format asks.
std::string LabelValue(const std::string &text)
{
    std::string escaped;
    for (const char c : PrintableText(text)) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

class Exposition {
public:
    explicit Exposition(const std::string &board)
        : board_label_("board=\"" + LabelValue(board) + "\"")
    {
    }

    void Family(const char *name, const char *type, const char *help)
    {
        text_ +=
            std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
    }

    void Sample(const char *name, const std::string &labels, const std::string &value)
    {
        // Any extra labels follow the board label after a comma. For example, name x, labels
        // sensor="TH1" and value 5 on board b give x{board="b",sensor="TH1"} 5.
        text_ += std::string(name) + "{" + board_label_ + (labels.empty() ? "" : "," + labels) +
                 "} " + value + "\n";
    }

    void Sample(const char *name, const std::string &labels, uint64_t value)
    {
        Sample(name, labels, std::to_string(value));
    }

    const std::string &Text() const { return text_; }

private:
    std::string board_label_;
    std::string text_;
};

void AddValues(Exposition &out, const BoardState &state)
{
    out.Family("tq735_info", "gauge", "The board's information text, as a label.");
    out.Sample("tq735_info", "info=\"" + LabelValue(state.info) + "\"", uint64_t(1));

    out.Family("tq735_temperature_celsius", "gauge", "Temperature of a thermometer on the board.");
    // Thermometers are labelled from 1, so index 0 becomes TH1.
    for (size_t i = 0; i < state.temperatures.th.size(); ++i)
        out.Sample("tq735_temperature_celsius", "sensor=\"TH" + std::to_string(i + 1) + "\"",
                   uint64_t(state.temperatures.th[i]));

    out.Family("tq735_fan_on", "gauge", "Whether the board has switched the fan on.");
    out.Sample("tq735_fan_on", "", uint64_t(state.temperatures.FanOn()));
    out.Family("tq735_alarm_on", "gauge", "Whether the board has raised the alarm.");
    out.Sample("tq735_alarm_on", "", uint64_t(state.temperatures.AlarmOn()));

    out.Family("tq735_threshold_celsius", "gauge",
               "Temperature at which the board switches the fan or the alarm on or off.");
    // Each switch gives two samples, labelled for example switch="fan",edge="on" and
    // switch="fan",edge="off".
    for (const auto &[name, pair] :
         {std::pair{"fan", state.fan}, std::pair{"alarm", state.alarm}}) {
        const std::string which = std::string("switch=\"") + name + "\",edge=";
        out.Sample("tq735_threshold_celsius", which + "\"on\"", uint64_t(pair.t_on));
        out.Sample("tq735_threshold_celsius", which + "\"off\"", uint64_t(pair.t_off));
    }

    out.Family("tq735_output_on", "gauge", "Whether an output of the board is switched on.");
    // An output reads 1 when any bit of its mask is set in state.outputs.
    for (const OutputName &output : kOutputNames)
        out.Sample("tq735_output_on", std::string("output=\"") + output.name + "\"",
                   uint64_t((state.outputs & output.mask) != 0));
}

} // namespace

std::string PrometheusText(const std::string &board, const PollHistory &history)
{
    Exposition out(board);
    out.Family("tq735_up", "gauge", "Whether the last poll of the board succeeded.");
    // The value families are emitted only under a successful last poll, so a failed one removes
    // them rather than repeating old values.
    out.Sample("tq735_up", "", uint64_t(history.latest.has_value()));
    if (history.latest)
        AddValues(out, *history.latest);

    out.Family("tq735_polls_total", "counter", "Polls of the board since the watch started.");
    out.Sample("tq735_polls_total", "", history.polls);
    out.Family("tq735_polls_failed_total", "counter", "Polls that the board did not answer.");
    out.Sample("tq735_polls_failed_total", "", history.failed_polls);
    // Left out until a poll has succeeded. The value is printed with three decimals, so 12.25
    // becomes 12.250.
    if (history.last_good_poll_s) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", *history.last_good_poll_s);
        out.Family("tq735_last_good_poll_timestamp_seconds", "gauge",
                   "When the board last answered a poll, in seconds since 1970.");
        out.Sample("tq735_last_good_poll_timestamp_seconds", "", seconds);
    }
    return out.Text();
}

std::string PrometheusBoardName(const std::string &path)
{
    // Either slash counts as a directory separator, so data\board1.prom and data/board1.prom both
    // give board1.
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    constexpr std::string_view kSuffix = ".prom";
    // The strict comparison keeps a file named just .prom as it is, rather than leaving an empty
    // label.
    if (name.size() > kSuffix.size() &&
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
        name.resize(name.size() - kSuffix.size());
    return name;
}

} // namespace tq735
