/*
 * Helpers for the end-to-end tests: they set the library's port list through D2XX_PORTS, read back
 * its error and information texts, and start the simulator for a BoardTest.
 */
#include "board_session.h"

#include <cstdlib>

namespace e2e {

const char *const kBoardInfo = "TQ-735 end-to-end board";
const char *const kNoResponse = "IO error: device not responding.";

void UsePorts(const std::vector<std::string> &paths)
{
    std::string list;
    // The first path gets no leading colon because the list is still empty, so {"a","b"} gives
    // "a:b".
    for (const std::string &path : paths)
        list += (list.empty() ? "" : ":") + path;
    // The last argument, 1, overwrites any list set by an earlier test.
    setenv("D2XX_PORTS", list.c_str(), 1);
}

void UseNoPorts()
{
    unsetenv("D2XX_PORTS");
}

std::string LastError()
{
    const char *text = nullptr;
    TQ735_GetLastError(&text);
    // "(none)" tells a null text apart from an empty one.
    return text != nullptr ? text : "(none)";
}

std::string Info()
{
    const char *text = nullptr;
    if (!TQ735_GetInfo(&text) || text == nullptr)
        return {};
    return text;
}

void ExpectTwoCommandsFailWithin(milliseconds bound)
{
    for (int command = 0; command < 2; ++command) {
        Temperatures now;
        bool ok = true;
        const milliseconds took = TimeOf([&] { ok = now.Read(); });
        EXPECT_FALSE(ok) << "command " << command;
        EXPECT_EQ(LastError(), kNoResponse) << "command " << command;
        EXPECT_LT(took, bound) << "command " << command;
    }
}

void BoardTest::StartBoard(const std::vector<std::string> &options)
{
    // The board's own --info comes first and the caller's options follow it.
    std::vector<std::string> all{"--info", kBoardInfo};
    all.insert(all.end(), options.begin(), options.end());
    board_.emplace(all);
    // An empty Pty means the simulator did not start; the ASSERT ends only StartBoard, not the
    // test that called it.
    ASSERT_FALSE(board_->Pty().empty()) << "tq735-sim did not start: " << board_->StandardError();
}

} // namespace e2e
