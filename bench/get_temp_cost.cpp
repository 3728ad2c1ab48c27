// GetTemp after GetTemp on the instant line, as many as asked, for
// bench/get_temp_cost to count under callgrind and strace. The open is
// done before RunGetTemps, so that only the commands themselves count;
// callgrind counts the open on its own, within TQ735_OpenDevice.
//   bench_get_temp_cost COUNT
#include <cstdio>
#include <cstdlib>

#include "simulator_process.h"
#include "tq735usb.h"

// Kept out of line under this name: the instructions counted are those run
// within it.
extern "C" __attribute__((noinline)) int RunGetTemps(int count)
{
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        int32_t th[4];
        int32_t state = 0;
        if (!TQ735_GetTemp(&th[0], &th[1], &th[2], &th[3], &state))
            ++failed;
    }
    return failed;
}

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 0;
    if (count <= 0) {
        std::fprintf(stderr, "usage: bench_get_temp_cost COUNT\n");
        return 2;
    }
    tq735test::SimulatorProcess board({"--time-scale", "0"});
    if (board.Pty().empty()) {
        std::fprintf(stderr, "tq735-sim did not start\n");
        return 1;
    }
    // USB converters are looked for as by default, as an open in the field does.
    setenv("D2XX_PORTS", board.Pty().c_str(), 1);
    if (!TQ735_OpenDevice()) {
        std::fprintf(stderr, "the library did not open the board\n");
        return 1;
    }
    const int failed = RunGetTemps(count);
    TQ735_CloseDevice();
    if (failed != 0) {
        std::fprintf(stderr, "%d of %d GetTemps failed\n", failed, count);
        return 1;
    }
    return 0;
}
