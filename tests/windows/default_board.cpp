// What FTD2XX.DLL's double shows a program that does not script it, such as
// tq735.exe and TQ735Test.exe: one converter, and behind it a board with
// fixed values that takes every setting and reports it back from then on. A
// program that ends with it still open hears so on stderr. With
// TQ735_BOARD_LOG naming a file, each request the board receives is appended
// to it as one line: the command code and the data bytes, in decimal; at
// unload a last line counts the driver's opens and closes. With
// TQ735_SILENT_CONVERTER_FIRST=1 a converter with nothing behind it comes
// before the board's; with TQ735_NO_BOARD=1 that converter is the only one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "scripted_d2xx.h"

namespace {

std::map<uint8_t, Bytes> Replies = {
    {3, InfoData("TQ-735 scripted board")}, {7, {0, 0x41}}, {9, {0, 40, 35}}, {11, {0, 60, 55}},
    {12, {0, 21, 22, 23, 140, 0x01}},
};

// The read command whose reply a write command changes.
const std::map<uint8_t, uint8_t> kReadBackOf = {{6, 7}, {8, 9}, {10, 11}};

void LogRequest(uint8_t command, const Bytes &data)
{
    const char *path = std::getenv("TQ735_BOARD_LOG");
    if (!path || !*path)
        return;
    if (std::FILE *log = std::fopen(path, "a")) {
        std::fprintf(log, "%u", command);
        for (uint8_t byte : data)
            std::fprintf(log, " %u", byte);
        std::fputc('\n', log);
        std::fclose(log);
    }
}

bool IsSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

const bool kAdded = [] {
    if (IsSet("TQ735_SILENT_CONVERTER_FIRST") || IsSet("TQ735_NO_BOARD"))
        ScriptedD2xx::Get().AddConverter();
    if (IsSet("TQ735_NO_BOARD"))
        return true;
    AddBoard([](uint8_t command, const Bytes &data) {
        LogRequest(command, data);
        const auto read_back = kReadBackOf.find(command);
        if (read_back != kReadBackOf.end()) {
            Bytes reply{0};
            reply.insert(reply.end(), data.begin(), data.end());
            Replies[read_back->second] = reply;
        }
        const auto reply = Replies.find(command);
        return Frame(command, reply != Replies.end() ? reply->second : Bytes{0});
    });
    return true;
}();

// Made after the board, so gone before it at unload. The log's last line
// counts the opens and closes of the converter: "unload OPENS CLOSES".
struct ToldIfLeftOpen {
    ~ToldIfLeftOpen()
    {
        for (const ScriptedConverter &converter : ScriptedD2xx::Get().converters)
            if (converter.is_open)
                std::fputs("FTD2XX double: a converter was left open\n", stderr);
        const char *path = std::getenv("TQ735_BOARD_LOG");
        if (!path || !*path)
            return;
        if (std::FILE *log = std::fopen(path, "a")) {
            std::fprintf(log, "unload %zu %zu\n", ScriptedD2xx::Get().CallsNamed("FT_Open").size(),
                         ScriptedD2xx::Get().CallsNamed("FT_Close").size());
            std::fclose(log);
        }
    }
} ToldIfLeftOpen;

} // namespace
