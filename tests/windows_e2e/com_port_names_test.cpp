// Which names D2XX_PORTS may give on Windows and the device paths they
// open.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "com_device_list_win32.h"
#include "com_port_win32.h"

namespace {

// Each row pairs a name with the path ComDevicePath should give for it, or nullopt where the name
// must be refused.
struct NameCase {
    const char *name;
    std::optional<std::wstring> path;
};

TEST(ComPortNames, DevicePathOfEachName)
{
    // The rows cover these rules: COM matches in any case and is written upper case, and the
    // number runs from 1 to 255 with no leading zero. A prefix, a path, trailing text or an empty
    // name gives no path.
    const NameCase cases[] = {
        {"COM1", L"\\\\.\\COM1"},     {"com7", L"\\\\.\\COM7"}, {"Com10", L"\\\\.\\COM10"},
        {"COM255", L"\\\\.\\COM255"}, {"COM256", std::nullopt}, {"COM0", std::nullopt},
        {"COM07", std::nullopt},      {"COM", std::nullopt},    {"COM1000", std::nullopt},
        {"COM3x", std::nullopt},      {"LPT1", std::nullopt},   {"\\\\.\\COM3", std::nullopt},
        {"C:\\COM3", std::nullopt},   {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.path, d2xx::ComDevicePath(c.name)) << c.name;
}

struct ListCase {
    const char *list;
    std::vector<std::string> names;
};

TEST(ComPortNames, SplitList)
{
    // Only ';' splits the list. Blanks around each name are trimmed and empty pieces are dropped,
    // while a comma stays inside a name.
    const ListCase cases[] = {
        {"", {}},
        {"COM3", {"COM3"}},
        {"COM3;COM4", {"COM3", "COM4"}},
        {";;COM3;;COM4;", {"COM3", "COM4"}},
        {" COM3 ; COM4\t", {"COM3", "COM4"}},
        {" ; ", {}},
        {"COM3,COM4", {"COM3,COM4"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.names, d2xx::SplitComPortList(c.list)) << c.list;
}

} // namespace
