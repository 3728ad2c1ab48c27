// What FTD2XX.DLL's double shows a program that does not script it, such as
// tq735.exe: one converter, and behind it a board with fixed values that
// takes every setting. A program that ends with it still open hears so on
// stderr.
#include <cstdio>
#include <map>

#include "scripted_d2xx.h"

namespace {

const std::map<uint8_t, Bytes> kReplies = {
    {3, InfoData("TQ-735 scripted board")},
    {7, {0, 0x41}},
    {9, {0, 40, 35}},
    {11, {0, 60, 55}},
    {12, {0, 21, 22, 23, 140, 0x01}},
};

const bool added = [] {
    AddBoard([](uint8_t command, const Bytes &) {
        const auto reply = kReplies.find(command);
        return Frame(command, reply != kReplies.end() ? reply->second : Bytes{0});
    });
    return true;
}();

// Made after the board, so gone before it at unload.
struct ToldIfLeftOpen {
    ~ToldIfLeftOpen()
    {
        for (const ScriptedConverter &converter : ScriptedD2xx::Get().converters)
            if (converter.is_open)
                std::fputs("FTD2XX double: a converter was left open\n", stderr);
    }
} told_if_left_open;

} // namespace
