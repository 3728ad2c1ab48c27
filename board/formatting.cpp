/*
 * Turns board values into three output forms: lines for a terminal, ordered JSON objects, and CSV
 * rows. Each public function builds its result from small private helpers, so the whole state and
 * a watch poll share the same wording: AddReadingJson gives both JSON forms the same temperatures,
 * state, fan and alarm keys, and TemperatureText serves both text forms. Text taken from the board
 * passes through PrintableText before it reaches a terminal, while JSON keeps it raw and leaves
 * bad bytes to JsonLine. Timestamps come from the file's own calendar arithmetic rather than the C
 * library.
 */
#include "formatting.h"

#include <cstdio>

namespace tq735 {

namespace {

// Always two upper-case hex digits after 0x, so five bytes hold the four characters and the NUL;
// 10 gives 0x0A.
std::string Hex(uint8_t byte)
{
    char text[5];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

using Days = std::chrono::duration<int64_t, std::ratio<86400>>;

struct CivilDate {
    long long year;
    unsigned month;
    unsigned day;
};

// The proleptic Gregorian date of a day counted from 1970-01-01, computed
// here so that no calendar call of the C library (gmtime_r, gmtime_s) is
// needed: eras of 400 years, years that start on 1 March.
CivilDate CivilDateOf(int64_t day)
{
    // Day 0 traced: shifted 719468, era 4, day_of_era 135080, year_of_era 369, day_of_year 306,
    // month_from_march 10, so month 1, year 369 + 1600 + 1 = 1970, day 1.
    const int64_t shifted = day + 719468; // from 0000-03-01
    // For a negative shifted count the subtraction makes the division round down rather than
    // toward zero, so the era is negative and day_of_era stays non-negative.
    const int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const int64_t day_of_era = shifted - era * 146097;
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t month_from_march = (5 * day_of_year + 2) / 153;
    // Months counted from March wrap: 0..9 become March..December, and 10 and 11 become January
    // and February, which belong to the next year, hence the +1 below.
    const auto month =
        unsigned(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
    return {static_cast<long long>(year_of_era + era * 400 + (month <= 2 ? 1 : 0)), month,
            unsigned(day_of_year - (153 * month_from_march + 2) / 5 + 1)};
}

std::string Degrees(uint8_t celsius, Charset charset)
{
    // 21 gives "21 °C" in UTF-8 and "21 C" otherwise.
    return std::to_string(celsius) + (charset == Charset::kUtf8 ? " \u00B0C" : " C");
}

const char *OnOff(bool on)
{
    return on ? "ON" : "OFF";
}

std::string TemperatureText(const Temperatures &temperatures, Charset charset)
{
    std::string text;
    // Entries are joined by two spaces, as in "TH1 21 C  TH2 22 C"; their count follows the
    // array's size.
    for (size_t i = 0; i < temperatures.th.size(); ++i) {
        if (i > 0)
            text += "  ";
        text += "TH" + std::to_string(i + 1) + " " + Degrees(temperatures.th[i], charset);
    }
    return text;
}

std::string SwitchText(const char *label, bool on, const Thresholds &thresholds, Charset charset)
{
    // ON is padded to the width of OFF so that the thresholds line up.
    return std::string(label) + OnOff(on) + (on ? "   " : "  ") + "(on at " +
           Degrees(thresholds.t_on, charset) + ", off at " + Degrees(thresholds.t_off, charset) +
           ")";
}

nlohmann::ordered_json TemperatureJson(const Temperatures &temperatures)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (size_t i = 0; i < temperatures.th.size(); ++i)
        json["th" + std::to_string(i + 1)] = temperatures.th[i];
    return json;
}

nlohmann::ordered_json SwitchJson(bool on, const Thresholds &thresholds)
{
    return {{"on", on}, {"t_on", thresholds.t_on}, {"t_off", thresholds.t_off}};
}

// The reading's values, as both the whole state and a poll show them.
void AddReadingJson(nlohmann::ordered_json &json, const Reading &reading)
{
    const Temperatures &temperatures = reading.temperatures;
    json["temperatures"] = TemperatureJson(temperatures);
    json["state"] = temperatures.state;
    json["fan"] = SwitchJson(temperatures.FanOn(), reading.fan);
    json["alarm"] = SwitchJson(temperatures.AlarmOn(), reading.alarm);
}

// A CSV field: quoted, with its quotes doubled, when it holds a comma, a
// quote or a line break.
std::string CsvField(const std::string &text)
{
    // Text without a comma, quote or line break is returned as it is; a"b,c becomes "a""b,c"
    // inside quotes.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

const char *CsvBool(bool on)
{
    return on ? "1" : "0";
}

constexpr int kCsvValueColumns = 11; // th1..th4, state, fan and alarm with their pairs

} // namespace

nlohmann::ordered_json OutputsJson(uint8_t bits)
{
    // "value" comes first, then one boolean per name in the order of kOutputNames.
    nlohmann::ordered_json json = {{"value", bits}};
    for (const OutputName &output : kOutputNames)
        json[output.name] = (bits & output.mask) != 0;
    return json;
}

std::string OutputNames(uint8_t bits)
{
    std::string names;
    // Bits that no name covers are left out, so a byte with only such bits reads "none"; StateText
    // shows the hex byte beside the names.
    for (const OutputName &output : kOutputNames) {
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
        // The backslash is escaped as well, so a literal \x41 in board text reads \x5Cx41 and
        // cannot pass for an escape.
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
    // floor rather than truncation keeps the time of day non-negative before 1970: -1500 ms gives
    // day -1 and 86398500 ms within it, printed as 1969-12-31T23:59:58.500Z.
    const auto day = floor<Days>(since_epoch);
    const auto in_day = since_epoch - day;
    const CivilDate date = CivilDateOf(day.count());
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02d.%03dZ", date.year, date.month,
                  date.day, int(duration_cast<hours>(in_day).count()),
                  int(duration_cast<minutes>(in_day).count() % 60),
                  int(duration_cast<seconds>(in_day).count() % 60), int(in_day.count() % 1000));
    return text;
}

std::string InfoText(const std::string &info)
{
    return PrintableText(info) + "\n";
}

nlohmann::ordered_json InfoJson(const std::string &info)
{
    return {{"info", info}};
}

std::string StateText(const BoardState &state, Charset charset)
{
    const Temperatures &temperatures = state.temperatures;
    return "Board   " + PrintableText(state.info) + "\n" + TemperatureText(temperatures, charset) +
           "\n" + SwitchText("Fan     ", temperatures.FanOn(), state.fan, charset) + "\n" +
           SwitchText("Alarm   ", temperatures.AlarmOn(), state.alarm, charset) + "\n" +
           "Outputs " + OutputNames(state.outputs) + "  (" + Hex(state.outputs) + ")\n";
}

nlohmann::ordered_json StateJson(const BoardState &state)
{
    nlohmann::ordered_json json = {{"info", state.info}};
    AddReadingJson(json, state);
    json["outputs"] = OutputsJson(state.outputs);
    return json;
}

std::string WatchText(const std::string &timestamp, const Reading &reading, Charset charset)
{
    const Temperatures &temperatures = reading.temperatures;
    return timestamp + "  " + TemperatureText(temperatures, charset) + "  fan " +
           OnOff(temperatures.FanOn()) + "  alarm " + OnOff(temperatures.AlarmOn()) + "\n";
}

nlohmann::ordered_json WatchJson(const std::string &timestamp, const Reading &reading)
{
    nlohmann::ordered_json json = {{"time", timestamp}};
    AddReadingJson(json, reading);
    return json;
}

std::string WatchCsvHeader()
{
    return "time,th1,th2,th3,th4,state,fan_on,fan_t_on,fan_t_off,alarm_on,alarm_t_on,alarm_t_off,"
           "error\n";
}

std::string WatchCsv(const std::string &timestamp, const Reading &reading)
{
    const Temperatures &temperatures = reading.temperatures;
    std::string row = timestamp;
    for (const uint8_t th : temperatures.th)
        row += "," + std::to_string(th);
    row += "," + std::to_string(temperatures.state);
    row += std::string(",") + CsvBool(temperatures.FanOn()) + "," +
           std::to_string(reading.fan.t_on) + "," + std::to_string(reading.fan.t_off);
    row += std::string(",") + CsvBool(temperatures.AlarmOn()) + "," +
           std::to_string(reading.alarm.t_on) + "," + std::to_string(reading.alarm.t_off);
    // The trailing comma leaves the error column empty for a good poll.
    return row + ",\n";
}

std::string WatchErrorText(const std::string &timestamp, const std::string &error)
{
    return timestamp + "  error: " + PrintableText(error) + "\n";
}

nlohmann::ordered_json WatchErrorJson(const std::string &timestamp, const std::string &error)
{
    return {{"time", timestamp}, {"error", error}};
}

std::string WatchErrorCsv(const std::string &timestamp, const std::string &error)
{
    // The eleven empty value fields put the error in the thirteenth and last column, where the
    // header names it.
    return timestamp + std::string(kCsvValueColumns, ',') + "," + CsvField(error) + "\n";
}

std::string JsonLine(const nlohmann::ordered_json &value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace tq735
