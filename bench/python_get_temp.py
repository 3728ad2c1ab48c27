#!/usr/bin/python3
"""GetTemp from Python (tq735.Board.temperatures()) on the paced line beside
the C library's own figure, as a row of bench/README.md.

    bench/python_get_temp.py [BUILD_DIR]     (default build/bench)

BUILD_DIR holds bench_board, tq735-sim and libTQ735usb. Rounds alternate, so
that both sides meet the same load of the machine: a Python round, then
bench_board's paced/GetTemp (the library called from C). A Python round is
built as bench_board's runs are: each timed call on the board's simulator
takes turns with an untimed exchange on a second simulator, with the same
6 ms rest after each as bench_board leaves, so that the board's line rests
between calls exactly as long as it does in bench_board while its floor
client takes its turn. The timed calls alternate between tq735 and a
bare ctypes call of TQ735_GetTemp, which tells the package's own share apart
from the library's. Every call is timed by the wall clock around it; each
figure is the median of a round, the row the median over the rounds. As
root it runs at SCHED_FIFO 10, as bench/run runs its round trips.
"""

from __future__ import annotations

import ctypes
import json
import os
import re
import select
import statistics
import subprocess
import sys
import termios
import time
import tty
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
ROUNDS = 5
SECONDS = 2.0
GOAL = 1.02
BYTE_MS = 10 / 38400 * 1e3
# bench_board's pause after each exchange of a spaced run (kSpacing).
REST_S = 0.006
SIMULATOR_OPTIONS = ["--baud-pace", "--time-scale", "0"]


class Simulator:
    def __init__(self, program: Path, *options: str) -> None:
        self.process = subprocess.Popen([str(program), *SIMULATOR_OPTIONS, *options],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        assert self.process.stdout is not None
        self.port = self.process.stdout.readline().decode().strip()

    def stop(self) -> str:
        """Stops it; what it wrote on stderr."""
        self.process.terminate()
        _, err = self.process.communicate(timeout=5)
        return err.decode()


def get_temp_frames(program: Path) -> tuple[bytes, int]:
    """The GetTemp request as the library sends it and its reply's length,
    taken from a simulator's trace of one tq735 call."""
    import tq735

    traced = Simulator(program, "--trace")
    try:
        with tq735.open(traced.port) as board:
            board.temperatures()
    finally:
        trace = traced.stop()
    exchanges = re.findall(r" request ((?:[0-9a-f]{2} ?)+)\n.* reply ((?:[0-9a-f]{2} ?)+)\n", trace)
    request, reply = exchanges[-1]
    return bytes.fromhex(request), len(reply.split())


class FloorTurn:
    """The other simulator's exchange between two timed calls, made with
    nothing but the pty and poll(), as bench_board's floor client does."""

    def __init__(self, port: str, request: bytes, reply_length: int) -> None:
        self.fd = os.open(port, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.fd)
        termios.tcflush(self.fd, termios.TCIOFLUSH)
        self.request, self.reply_length = request, reply_length

    def exchange(self) -> None:
        os.write(self.fd, self.request)
        got = 0
        while got < self.reply_length:
            if not select.select([self.fd], [], [], 1.0)[0]:
                raise RuntimeError("the floor turn's simulator did not answer")
            got += len(os.read(self.fd, 256))

    def close(self) -> None:
        os.close(self.fd)


def python_round(program: Path, request: bytes, reply_length: int) -> tuple[float, float]:
    """Medians in ms of tq735's GetTemp and of a bare ctypes TQ735_GetTemp."""
    import tq735
    from tq735 import _library

    board_sim, floor_sim = Simulator(program), Simulator(program)
    floor = FloorTurn(floor_sim.port, request, reply_length)
    try:
        with tq735.open(board_sim.port) as board:
            library = _library.load()
            pointers = [ctypes.byref(ctypes.c_int32()) for _ in range(5)]

            def bare() -> None:
                if not library.TQ735_GetTemp(*pointers):
                    raise RuntimeError("a bare TQ735_GetTemp failed")

            times: dict[str, list[float]] = {"tq735": [], "bare": []}
            calls = (("tq735", board.temperatures), ("bare", bare))
            end = time.monotonic() + SECONDS
            while time.monotonic() < end:
                for name, call in calls:
                    start = time.perf_counter()
                    call()
                    times[name].append((time.perf_counter() - start) * 1e3)
                    time.sleep(REST_S)
                    floor.exchange()
                    time.sleep(REST_S)
    finally:
        floor.close()
        board_sim.stop()
        floor_sim.stop()
    return statistics.median(times["tq735"]), statistics.median(times["bare"])


def c_round(bench_board: Path) -> float:
    """bench_board's median in ms of the library's paced GetTemp."""
    run = subprocess.run([str(bench_board), "--benchmark_filter=^paced/GetTemp/",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True)
    return float(json.loads(run.stdout)["benchmarks"][0]["library_median_ms"])


def main() -> int:
    build = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "bench").resolve()
    bench_board, program = build / "bin" / "bench_board", build / "bin" / "tq735-sim"
    os.environ["TQ735USB_LIBRARY"] = str(build / "lib" / "libTQ735usb.so.1")
    os.environ["D2XX_USB"] = "off"
    sys.path.insert(0, str(ROOT / "python"))
    priority = "no raised priority"
    if os.geteuid() == 0:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(10))
        priority = "at chrt -f 10"
    load = " ".join(Path("/proc/loadavg").read_text().split()[:3])

    request, reply_length = get_temp_frames(program)
    packaged, bare, native = [], [], []
    for round_number in range(ROUNDS):
        tq735_ms, bare_ms = python_round(program, request, reply_length)
        packaged.append(tq735_ms)
        bare.append(bare_ms)
        native.append(c_round(bench_board))
        print(f"round {round_number + 1}: tq735 {tq735_ms:.3f} ms, bare ctypes {bare_ms:.3f} ms, "
              f"C {native[-1]:.3f} ms", file=sys.stderr)

    python_ms, bare_ms, c_ms = (statistics.median(x) for x in (packaged, bare, native))
    wire_ms = (len(request) + reply_length) * BYTE_MS
    ratio = python_ms / c_ms
    uname = os.uname()
    print(f"Measured {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())} on "
          f"{uname.sysname} {uname.release} {uname.machine}, {os.cpu_count()} cores, "
          f"load average {load} at the start; {priority}; medians of {ROUNDS} rounds.\n")
    print("| Exchange | Wire ms | C library ms | Python tq735 ms | Python / C (goal <= 1.02) "
          "| Bare ctypes ms | tq735 / bare ctypes |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    print(f"| GetTemp | {wire_ms:.3f} | {c_ms:.3f} | {python_ms:.3f} | {ratio:.3f} "
          f"({'met' if ratio <= GOAL else 'missed'}) | {bare_ms:.3f} | {python_ms / bare_ms:.3f} |")
    spread = f"{min(packaged) / c_ms:.3f} to {max(packaged) / c_ms:.3f}"
    print(f"\nVerdict: Python / C is {ratio:.3f} (rounds {spread} against the median C figure), "
          f"{'within' if ratio <= GOAL else 'outside'} the goal of {GOAL}.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
