// A foreign converter that sends a byte every 150 ms and never a frame,
// listed before the board: each byte comes within the byte time-out, so
// only the bound on the whole reply lets the open go on to the board.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "board_session.h"

namespace e2e {
namespace {

constexpr milliseconds kDripInterval{150};

// A pseudo-terminal whose far end drips one byte at a time until the end
// of the test.
class DrippingPort {
public:
    DrippingPort()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        char name[256];
        if (ptsname_r(master_, name, sizeof name) != 0)
            return;
        // Held open and raw, so that nothing is echoed or held back for a line.
        slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        if (slave_ < 0 || tcgetattr(slave_, &tio) != 0)
            return;
        cfmakeraw(&tio);
        if (tcsetattr(slave_, TCSANOW, &tio) != 0)
            return;
        path_ = name;
        drip_ = std::thread([this] { Drip(); });
    }

    ~DrippingPort()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        stop_.notify_all();
        if (drip_.joinable())
            drip_.join();
        if (slave_ >= 0)
            close(slave_);
        if (master_ >= 0)
            close(master_);
    }

    DrippingPort(const DrippingPort &) = delete;
    DrippingPort &operator=(const DrippingPort &) = delete;

    // Empty when no pseudo-terminal could be made.
    const std::string &Path() const { return path_; }

private:
    void Drip()
    {
        const unsigned char byte = 0x55;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_.wait_for(lock, kDripInterval, [this] { return stopping_; })) {
            // A full queue while nobody reads is no reason to stop.
            if (write(master_, &byte, 1) < 0) {
            }
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread drip_;
};

TEST(DrippingDevice, BeforeTheBoardHoldsUpTheOpenForAboutASecond)
{
    DrippingPort dripping;
    ASSERT_FALSE(dripping.Path().empty());
    SimulatorProcess board({"--info", kBoardInfo});
    ASSERT_FALSE(board.Pty().empty()) << board.StandardError();
    UsePorts({dripping.Path(), board.Pty()});

    bool opened = false;
    const milliseconds took = TimeOf([&] { opened = TQ735_OpenDevice(); });
    EXPECT_TRUE(opened) << LastError();
    EXPECT_EQ(Info(), kBoardInfo);
    // A second for the dripping port's reply, with room for a loaded machine.
    EXPECT_LT(took.count(), 2500);
    EXPECT_GE(took.count(), 800) << "the dripping port was not asked";
    TQ735_CloseDevice();
}

} // namespace
} // namespace e2e
