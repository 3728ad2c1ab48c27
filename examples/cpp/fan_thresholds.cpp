// Sets the fan's thresholds of the TQ-735 board (on at 50 C and off at 45 C,
// or the two given), then prints the temperatures and the fan's state.
// The board is closed however the program leaves, and a failure arrives as
// an exception that carries the library's text.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include <tq735usb.h>

class Board {
public:
    Board()
    {
        if (!TQ735_OpenDevice())
            throw std::runtime_error("no TQ-735 board answered");
    }
    ~Board() { TQ735_CloseDevice(); }
    Board(const Board &) = delete;
    Board &operator=(const Board &) = delete;

    void setFan(int on, int off) { check(TQ735_SetFan(on, off), "SetFan"); }

    struct Temperatures {
        int32_t th[4];
        int32_t state;
    };
    Temperatures temperatures()
    {
        Temperatures t{};
        check(TQ735_GetTemp(&t.th[0], &t.th[1], &t.th[2], &t.th[3], &t.state), "GetTemp");
        return t;
    }

private:
    // The library's text is copied at once: the next command overwrites it.
    static void check(TQ735_BOOL ok, const char *what)
    {
        if (ok)
            return;
        const char *error = nullptr;
        TQ735_GetLastError(&error);
        throw std::runtime_error(std::string(what) + " failed: " + error);
    }
};

int main(int argc, char **argv)
{
    const int on = argc > 2 ? std::atoi(argv[1]) : 50;
    const int off = argc > 2 ? std::atoi(argv[2]) : 45;
    try {
        Board board;
        board.setFan(on, off);
        std::cout << "fan: on at " << on << " C, off at " << off << " C\n";
        const Board::Temperatures t = board.temperatures();
        std::cout << "temperatures:";
        for (int32_t th : t.th)
            std::cout << ' ' << th;
        std::cout << " C, fan " << ((t.state & 1) ? "on" : "off") << '\n';
    } catch (const std::exception &e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
