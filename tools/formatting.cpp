/*
 * Turns board readings, information text and timestamps into the text and JSON the commands print.
 * Text for people passes board strings through PrintableText, while JSON keeps them raw and leaves
 * bytes that are not UTF-8 to JsonLine. The private helpers build the pieces that the public
 * functions join.
 */
#include "formatting.h"

#include <cstdio>
#include <ctime>

namespace tq735 {

namespace {

std::string Hex(uint8_t byte)
{
    // Four characters and the terminator: byte 10 becomes "0x0A".
    char text[5];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string Degrees(uint8_t celsius)
{
    return std::to_string(celsius) + " \u00B0C";
}

const char *OnOff(bool on)
{
    return on ? "ON" : "OFF";
}

std::string TemperatureText(const Temperatures &temperatures)
{
    std::string text;
    // Works for any number of sensors: two give "TH1 25 °C  TH2 30 °C".
    for (size_t i = 0; i < temperatures.th.size(); ++i) {
        if (i > 0)
            text += "  ";
        text += "TH" + std::to_string(i + 1) + " " + Degrees(temperatures.th[i]);
    }
    return text;
}

std::string SwitchText(const char *label, bool on, const Thresholds &thresholds)
{
    // ON is padded to the width of OFF so that the thresholds line up.
    return std::string(label) + OnOff(on) + (on ? "   " : "  ") + "(on at " +
           Degrees(thresholds.t_on) + ", off at " + Degrees(thresholds.t_off) + ")";
}

nlohmann::ordered_json TemperatureJson(const Temperatures &temperatures)
{
    // An explicit object, so that no sensors dump as {} rather than null.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (size_t i = 0; i < temperatures.th.size(); ++i)
        json["th" + std::to_string(i + 1)] = temperatures.th[i];
    return json;
}

nlohmann::ordered_json SwitchJson(bool on, const Thresholds &thresholds)
{
    return {{"on", on}, {"t_on", thresholds.t_on}, {"t_off", thresholds.t_off}};
}

nlohmann::ordered_json OutputsJson(uint8_t bits)
{
    nlohmann::ordered_json json = {{"value", bits}};
    // Each entry of kOutputNames adds a boolean key after "value", true when any bit of its mask
    // is set in bits.
    for (const OutputName &output : kOutputNames)
        json[output.name] = (bits & output.mask) != 0;
    return json;
}

} // namespace

std::string OutputNames(uint8_t bits)
{
    std::string names;
    for (const OutputName &output : kOutputNames) {
        // Names follow the order of kOutputNames, not the order of the bits.
        if ((bits & output.mask) != 0)
            names += (names.empty() ? "" : " ") + std::string(output.name);
    }
    return names.empty() ? "none" : names;
}

std::string PrintableText(std::string_view text)
{
    std::string printable;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Escaping the backslash too keeps every \x in the output an escape: a real backslash
        // comes out as \x5C, and ESC as \x1B.
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            printable += c;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            printable += escape;
        }
    }
    return printable;
}

std::string Timestamp(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto since_epoch = duration_cast<milliseconds>(when.time_since_epoch());
    // floor rather than truncation keeps the millisecond part in 0..999 before the epoch: -250 ms
    // gives second -1 and 750 ms, so 1969-12-31T23:59:59.750Z.
    const auto whole_seconds = floor<seconds>(since_epoch);
    const std::time_t seconds_count = whole_seconds.count();
    std::tm utc{};
    gmtime_r(&seconds_count, &utc);
    char date_time[32];
    std::strftime(date_time, sizeof date_time, "%Y-%m-%dT%H:%M:%S", &utc);
    // ".250Z" takes six bytes with its terminator.
    char milliseconds_text[8];
    std::snprintf(milliseconds_text, sizeof milliseconds_text, ".%03dZ",
                  int((since_epoch - whole_seconds).count()));
    return std::string(date_time) + milliseconds_text;
}

std::string InfoText(const std::string &info)
{
    return PrintableText(info) + "\n";
}

nlohmann::ordered_json InfoJson(const std::string &info)
{
    // The raw text, unlike InfoText; JsonLine deals with bytes that are not UTF-8.
    return {{"info", info}};
}

std::string StateText(const BoardState &state)
{
    const Temperatures &temperatures = state.temperatures;
    // Five lines: board, temperatures, fan, alarm and outputs, the last with names and hex such as
    // "none  (0x00)".
    return "Board   " + PrintableText(state.info) + "\n" + TemperatureText(temperatures) + "\n" +
           SwitchText("Fan     ", temperatures.fan_on(), state.fan) + "\n" +
           SwitchText("Alarm   ", temperatures.alarm_on(), state.alarm) + "\n" + "Outputs " +
           OutputNames(state.outputs) + "  (" + Hex(state.outputs) + ")\n";
}

nlohmann::ordered_json StateJson(const BoardState &state)
{
    const Temperatures &temperatures = state.temperatures;
    // state is passed on as Temperatures holds it.
    return {
        {"info", state.info},
        {"temperatures", TemperatureJson(temperatures)},
        {"state", temperatures.state},
        {"fan", SwitchJson(temperatures.fan_on(), state.fan)},
        {"alarm", SwitchJson(temperatures.alarm_on(), state.alarm)},
        {"outputs", OutputsJson(state.outputs)},
    };
}

std::string WatchText(const std::string &timestamp, const Temperatures &temperatures)
{
    // One line per poll, with only the on/off flags and no thresholds.
    return timestamp + "  " + TemperatureText(temperatures) + "  fan " +
           OnOff(temperatures.fan_on()) + "  alarm " + OnOff(temperatures.alarm_on()) + "\n";
}

nlohmann::ordered_json WatchJson(const std::string &timestamp, const Temperatures &temperatures)
{
    return {
        {"time", timestamp},
        {"temperatures", TemperatureJson(temperatures)},
        {"state", temperatures.state},
        {"fan", {{"on", temperatures.fan_on()}}},
        {"alarm", {{"on", temperatures.alarm_on()}}},
    };
}

std::string JsonLine(const nlohmann::ordered_json &value)
{
    // Indent -1 gives a compact single line, and ensure_ascii false leaves UTF-8 as it is.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace tq735
