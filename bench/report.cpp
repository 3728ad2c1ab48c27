// Prints the table of bench/README.md from one run's results: the codec
// benchmarks' JSON, the system calls per exchange that bench/run counted and
// the board benchmarks' JSON. Each goal is a ratio from that run.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Time of one byte on the line in ms: ten bits a byte (start, eight data, stop, as 8N1) at 38400
// baud is 0.2604 ms, so a 12-byte exchange takes 3.125 ms.
constexpr double kByteMs = 10.0 * 1000.0 / 38400.0;
// A figure that the run did not give (its benchmark failed or is missing).
constexpr double kMissing = NAN;

bool Missing(double value)
{
    return std::isnan(value);
}

// Holds the entries of one or more Google Benchmark JSON runs in the order they were added;
// lookups scan them in that order, so the first usable entry of a name wins across files.
class Results {
public:
    void Add(const json &run)
    {
        // at throws when the run has no benchmarks array; main reports the exception and returns
        // 1.
        for (const json &entry : run.at("benchmarks"))
            entries_.push_back(entry);
    }

    // The entry of the benchmark registered under `name`, whatever Google
    // Benchmark appended to it.
    const json *Find(const std::string &name) const
    {
        for (const json &entry : entries_) {
            const std::string full = entry.value("name", "");
            // The exact name, or the name followed by a slash: "paced/GetTemp" matches
            // "paced/GetTemp/iterations:200" but not "paced/GetTemp_back_to_back/...".
            const bool named = full == name || full.rfind(name + "/", 0) == 0;
            // Entries flagged with an error are passed over, so a failed benchmark reads as
            // missing unless another entry of that name succeeded.
            if (named && !entry.value("error_occurred", false))
                return &entry;
        }
        return nullptr;
    }

    double Counter(const std::string &name, const char *counter) const
    {
        const json *entry = Find(name);
        // An absent entry or counter gives NaN instead of throwing, so one failed benchmark only
        // blanks its own cells.
        if (!entry || !entry->contains(counter))
            return kMissing;
        return entry->at(counter).get<double>();
    }

    // Google Benchmark's mean time per iteration, in milliseconds.
    double MeanMs(const std::string &name) const
    {
        const json *entry = Find(name);
        if (!entry || !entry->contains("real_time"))
            return kMissing;
        // Divides by the units in a millisecond: real_time 2500 with time_unit "us" gives 2.5 ms.
        static const std::map<std::string, double> units_per_ms = {
            {"ns", 1e6}, {"us", 1e3}, {"ms", 1.0}, {"s", 1e-3}};
        // An entry with no time_unit is read as ns; an unknown unit makes the figure missing.
        const auto unit = units_per_ms.find(entry->value("time_unit", "ns"));
        if (unit == units_per_ms.end())
            return kMissing;
        return entry->at("real_time").get<double>() / unit->second;
    }

private:
    std::vector<json> entries_;
};

std::string Fixed(double value, int decimals)
{
    if (Missing(value))
        return "failed";
    char text[64];
    // The precision comes from the argument: Fixed(4.16667, 3) gives "4.167".
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string AtMost(double value, double most, int decimals)
{
    if (Missing(value))
        return "failed";
    // The goal is inclusive: a value equal to most is met.
    return Fixed(value, decimals) + (value <= most ? " (met)" : " (missed)");
}

// "1.012 (met)" against a goal of at most `most`.
std::string Ratio(double value, double of, double most)
{
    // A zero, negative or NaN divisor gives missing, which prints failed; NaN > 0 is false, so a
    // missing wire or floor figure ends here.
    return AtMost(of > 0 ? value / of : kMissing, most, 3);
}

struct PacedRow {
    std::string label;
    std::string key;
    // Largest ratio of library time to wire time that counts as met for this row.
    double most_to_wire;
};

void PacedTable(const Results &results)
{
    std::cout << "### Paced line: 38400 baud 8N1 in both directions (tq735-sim --baud-pace)\n\n"
                 "Round trips are medians in ms, the library's and the floor client's "
                 "taken in turns. Wire: the bytes of request and reply at 260.4 us each.\n\n"
                 "| Exchange | Wire bytes | Wire ms | Library ms | Floor ms | Library / wire "
                 "(goal <= 1.03) | Library / floor (goal <= 1.01) |\n"
                 "|---|---:|---:|---:|---:|---:|---:|\n";
    std::vector<PacedRow> rows;
    // Each command's row is looked up under "paced/" plus its name.
    for (const char *command : {"GetEcho", "GetInfo", "SetOuts", "GetOuts", "SetFan", "GetFan",
                                "SetAlarm", "GetAlarm", "GetTemp"})
        rows.push_back({command, std::string("paced/") + command, 1.03});
    rows.push_back({"TQ735_OpenDevice", "paced/OpenDevice", 1.03});
    rows.push_back({"Window Read (GetTemp, GetFan, GetAlarm, GetOuts)", "paced/WindowRead", 1.03});
    for (const PacedRow &row : rows) {
        const auto bytes = results.Counter(row.key, "wire_bytes");
        // Wire time from the counted bytes, for example 16 bytes x 0.2604 = 4.167 ms; NaN when
        // wire_bytes is missing.
        const double wire = bytes * kByteMs;
        const auto library = results.Counter(row.key, "library_median_ms");
        const auto floor = results.Counter(row.key, "floor_median_ms");
        std::string warning;
        // Flags the row when either side's fastest round trip came in under the wire time; a
        // missing minimum is NaN, compares false and raises no warning.
        for (const char *side : {"library_min_ms", "floor_min_ms"}) {
            if (results.Counter(row.key, side) < wire)
                warning = " BEATS THE WIRE: broken model";
        }
        std::cout << "| " << row.label << " | " << Fixed(bytes, 0) << " | " << Fixed(wire, 3)
                  << " | " << Fixed(library, 3) << " | " << Fixed(floor, 3) << " | "
                  << Ratio(library, wire, row.most_to_wire) << warning << " | "
                  << Ratio(library, floor, 1.01) << " |\n";
    }
    std::cout << '\n';
}

// Commands with no pause between them, and a command right after a
// time-out: what it costs that no copy and no late reply answers them.
void NoStaleAnswerTable(const Results &results)
{
    std::cout << "### Back to back and after a time-out (paced line)\n\n"
                 "Medians in ms. Back to back, the library lets the line be quiet for 5 ms "
                 "after a reply before the same command goes out again; after a time-out, "
                 "the next request waits until the failed one's second has passed. The floor "
                 "client does neither, and takes a copy or a late reply for an answer.\n\n"
                 "| Commands | Library ms | Floor ms | Library - floor, ms |\n"
                 "|---|---:|---:|---:|\n";
    // Labels paired with the benchmark names they are looked up under.
    const std::pair<const char *, const char *> rows[] = {
        {"SetAlarm, SetAlarm back to back", "back_to_back/SetAlarm"},
        {"SetOuts, SetOuts back to back", "back_to_back/SetOuts"},
        {"GetTemp, GetTemp back to back", "back_to_back/GetTemp"},
        {"GetTemp timed out, then GetTemp", "after_time_out/GetTemp"},
    };
    for (const auto &[label, key] : rows) {
        const auto library = results.Counter(key, "library_median_ms");
        const auto floor = results.Counter(key, "floor_median_ms");
        // The difference is NaN, and prints failed, when either median is missing.
        std::cout << "| " << label << " | " << Fixed(library, 3) << " | " << Fixed(floor, 3)
                  << " | " << Fixed(library - floor, 3) << " |\n";
    }
    std::cout << '\n';
}

void ConverterTable(const Results &results)
{
    std::cout << "### GetTemp through a converter with a latency timer (--baud-pace "
                 "--converter-latency MS)\n\n"
                 "| Latency timer | Library ms | Floor ms | Wire ms | Library / wire | "
                 "Library / floor |\n|---|---:|---:|---:|---:|---:|\n";
    for (const char *latency : {"2", "16"}) {
        const std::string key = std::string("converter_latency/") + latency;
        const auto bytes = results.Counter(key, "wire_bytes");
        const double wire = bytes * kByteMs;
        const auto library = results.Counter(key, "library_median_ms");
        const auto floor = results.Counter(key, "floor_median_ms");
        // A ratio with no goal: it prints just the number, or failed when the divisor is not
        // positive.
        const auto ratio = [](double a, double b) { return Fixed(b > 0 ? a / b : kMissing, 3); };
        std::cout << "| " << latency << " ms | " << Fixed(library, 3) << " | " << Fixed(floor, 3)
                  << " | " << Fixed(wire, 3) << " | " << ratio(library, wire) << " | "
                  << ratio(library, floor) << " |\n";
    }
    std::cout << '\n';
}

std::map<std::string, double> ReadSyscalls(const std::string &path)
{
    std::map<std::string, double> counts;
    std::ifstream in(path);
    std::string command;
    double count = 0;
    // Reads whitespace-separated "command count" pairs until the first that does not parse; a
    // repeated command keeps its last count, and an unreadable file gives an empty map.
    while (in >> command >> count)
        counts[command] = count;
    return counts;
}

void InstantTable(const Results &results, const std::map<std::string, double> &syscalls)
{
    std::cout << "### Instant line: costs per command (tq735-sim without pacing)\n\n"
                 "| Command | Library CPU us (goal <= 15) | Floor CPU us | Library beyond the "
                 "floor, us | System calls (goal <= 6) | Heap allocations (goal 0) |\n"
                 "|---|---:|---:|---:|---:|---:|\n";
    for (const char *command : {"GetEcho", "GetInfo", "SetOuts", "GetOuts", "SetFan", "GetFan",
                                "SetAlarm", "GetAlarm", "GetTemp"}) {
        const std::string key = std::string("instant/") + command;
        const auto found = syscalls.find(command);
        // A command absent from the counts prints failed in the system-call column.
        const double calls = found == syscalls.end() ? kMissing : found->second;
        const double library = results.Counter(key, "library_cpu_us");
        const double floor = results.Counter(key, "floor_cpu_us");
        // The allocation goal of 0 is met only by exactly 0.
        std::cout << "| " << command << " | " << AtMost(library, 15.0, 1) << " | "
                  << Fixed(floor, 1) << " | " << Fixed(library - floor, 1) << " | "
                  << AtMost(calls, 6.0, 2) << " | "
                  << AtMost(results.Counter(key, "allocations"), 0.0, 0) << " |\n";
    }
    std::cout << '\n';
}

void OpenTable(const Results &results)
{
    std::cout << "### TQ735_OpenDevice past k silent foreign devices (paced lines)\n\n"
                 "| k | Open ms (median of 3) | Goal: k x 200 + 20 ms |\n|---:|---:|---:|\n";
    for (int foreign : {0, 1, 3}) {
        const std::string key = "open_past_silent/" + std::to_string(foreign);
        const auto open = results.Counter(key, "median_ms");
        // The goal grows by 200 ms for each foreign device: k = 3 allows 620 ms.
        std::cout << "| " << foreign << " | " << AtMost(open, foreign * 200.0 + 20.0, 1) << " | "
                  << foreign * 200 + 20 << " |\n";
    }
    std::cout << '\n';
}

// The USB path's own benchmark (bench/usb_round_trip_bench.cpp), when it ran.
void UsbTable(const Results &results)
{
    // Reads the mean under the name GetTempOverUsb/latency_ms:N that the USB benchmark's ArgName
    // gives it.
    const auto round_trip = [&](const char *latency) {
        return results.MeanMs(std::string("GetTempOverUsb/latency_ms:") + latency);
    };
    // The mean in ms times 1e3 gives microseconds.
    const double purge = results.MeanMs("ReceivePurgeOverUsb") * 1e3;
    // The section is left out only when both the 2 ms round trip and the purge are missing.
    if (Missing(round_trip("2")) && Missing(purge))
        return;
    std::cout << "### GetTemp over the USB path: libftdi1 to an emulated FT232R (tests/usb), "
                 "instant line\n\n| Latency timer | Round trip ms (mean) |\n|---|---:|\n";
    for (const char *latency : {"2", "16"})
        std::cout << "| " << latency << " ms | " << Fixed(round_trip(latency), 3) << " |\n";
    std::cout << "\nThe receive purge alone (a USB control transfer): " << Fixed(purge, 2)
              << " us.\n\n";
}

void CodecTable(const Results &codec)
{
    std::cout << "### Frame codec\n\n| Data bytes | Encode frames/s | Decode frames/s |\n"
                 "|---:|---:|---:|\n";
    for (const char *size : {"0", "6", "200", "255"}) {
        const auto rate = [&](const char *which) {
            const auto value = codec.Counter(std::string(which) + "/" + size, "items_per_second");
            // items_per_second counts frames here, shown in millions: 2,500,000 prints "2.5 M".
            return Missing(value) ? std::string("failed") : Fixed(value / 1e6, 1) + " M";
        };
        std::cout << "| " << size << " | " << rate("BM_Encode") << " | " << rate("BM_Decode")
                  << " |\n";
    }
    std::cout << '\n';
}

json Load(const char *path)
{
    std::ifstream in(path);
    // Throws on a file that cannot be read or is not JSON; main reports it and returns 1.
    return json::parse(in);
}

} // namespace

int main(int argc, char **argv)
{
    // Needs the codec JSON, the system-call counts and at least one board JSON; fewer arguments
    // exit with status 2.
    if (argc < 4) {
        std::cerr << "usage: bench_report CODEC.json SYSCALLS.txt BOARD.json...\n";
        return 2;
    }
    try {
        Results codec;
        codec.Add(Load(argv[1]));
        Results board;
        // Every board JSON from the fourth argument on goes into one Results, so the tables can
        // draw on several runs.
        for (int i = 3; i < argc; ++i)
            board.Add(Load(argv[i]));
        // Sections print in this fixed order; UsbTable may print nothing.
        PacedTable(board);
        NoStaleAnswerTable(board);
        ConverterTable(board);
        InstantTable(board, ReadSyscalls(argv[2]));
        OpenTable(board);
        UsbTable(board);
        CodecTable(codec);
    } catch (const std::exception &error) {
        std::cerr << "bench_report: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
