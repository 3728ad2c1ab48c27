#!/usr/bin/python3
"""GetTemp after GetTemp with no pause on the paced line: the device library
and the floor client (bench_board's each_back_to_back/GetTemp) beside
pyserial, in one run, as rows of bench/README.md.

    bench/back_to_back_get_temp.py [BUILD_DIR]     (default build/bench)

BUILD_DIR holds bench_board and tq735-sim. Rounds alternate between
bench_board (the library and the floor client in turns) and pyserial on a
simulator of its own, so that all three meet the same load of the machine.
pyserial writes the request and reads the reply's known length, in runs of
16 commands whose first is left untimed, as bench_board's runs are. Each
figure is a round's median; the table gives every round. As root it runs
at SCHED_FIFO 10, as bench/run runs its round trips.
"""

from __future__ import annotations

import json
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

import serial  # python3-serial

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
from python_get_temp import BYTE_MS, ROOT, Simulator, get_temp_frames  # noqa: E402

ROUNDS = 3
SECONDS = 2.0
RUN = 16
WIRE_GOAL = 1.05
PYSERIAL_GOAL = 1.00


def pyserial_round(program: Path, request: bytes, reply_length: int) -> float:
    """The median in ms of pyserial's GetTemp, back to back."""
    board = Simulator(program)
    times: list[float] = []
    try:
        with serial.Serial(board.port, 38400, timeout=1.0) as line:
            end = time.monotonic() + SECONDS
            while time.monotonic() < end:
                for i in range(RUN):
                    start = time.perf_counter()
                    line.write(request)
                    reply = line.read(reply_length)
                    took = (time.perf_counter() - start) * 1e3
                    if len(reply) != reply_length:
                        raise RuntimeError("pyserial got no whole reply")
                    if i > 0:
                        times.append(took)
    finally:
        board.stop()
    return statistics.median(times)


def board_round(bench_board: Path) -> tuple[float, float]:
    """bench_board's medians in ms: the library's and the floor client's."""
    run = subprocess.run([str(bench_board), "--benchmark_filter=^each_back_to_back/GetTemp/",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True)
    row = json.loads(run.stdout)["benchmarks"][0]
    if "error_message" in row:
        raise RuntimeError(row["error_message"])
    return float(row["library_median_ms"]), float(row["floor_median_ms"])


def verdict(ratio: float, goal: float) -> str:
    return f"{ratio:.3f} ({'met' if ratio <= goal else 'missed'})"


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
    wire_ms = (len(request) + reply_length) * BYTE_MS
    rows = []
    for _ in range(ROUNDS):
        library_ms, floor_ms = board_round(bench_board)
        pyserial_ms = pyserial_round(program, request, reply_length)
        rows.append((library_ms, floor_ms, pyserial_ms))

    uname = os.uname()
    print(f"Measured {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())} on "
          f"{uname.sysname} {uname.release} {uname.machine}, {os.cpu_count()} cores, "
          f"load average {load} at the start; {priority}; GetTemp {wire_ms:.3f} ms on the wire.\n")
    print(f"| Round | Library ms | Floor ms | pyserial ms | Library / wire (goal <= {WIRE_GOAL:.2f}) "
          f"| Library / pyserial (goal <= {PYSERIAL_GOAL:.2f}) | Library / floor |")
    print("|---:|---:|---:|---:|---:|---:|---:|")
    for number, (library_ms, floor_ms, pyserial_ms) in enumerate(rows, 1):
        print(f"| {number} | {library_ms:.3f} | {floor_ms:.3f} | {pyserial_ms:.3f} "
              f"| {verdict(library_ms / wire_ms, WIRE_GOAL)} "
              f"| {verdict(library_ms / pyserial_ms, PYSERIAL_GOAL)} | {library_ms / floor_ms:.3f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
