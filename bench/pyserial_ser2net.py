#!/usr/bin/python3
"""GetTemp from pyserial through ser2net's raw TCP accepter, with Nagle's
algorithm on (ser2net's default `tcp`) and off (`tcp(nodelay)`), on the
paced line: what another client than ours meets behind ser2net, for the
README's ser2net section.

    bench/pyserial_ser2net.py [BUILD_DIR]     (default build/bench)

BUILD_DIR holds tq735-sim and libTQ735usb (for the request's bytes). pyserial
(python3-serial) writes the request and reads the reply as a plain client
does; it does not acknowledge at once. Each figure is the median of 100
calls, 20 ms apart, after 5 untimed ones.
"""

from __future__ import annotations

import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import serial

BENCH = Path(__file__).resolve().parent
sys.path.insert(0, str(BENCH))
from python_get_temp import Simulator, get_temp_frames  # noqa: E402

CALLS = 100
WARM_UP = 5


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return int(probe.getsockname()[1])


def ser2net(work: Path, accepter: str, port: int, pty: str) -> subprocess.Popen[bytes]:
    config = work / f"ser2net-{port}.yaml"
    config.write_text(f"connection: &board\n  accepter: {accepter},127.0.0.1,{port}\n"
                      f"  connector: serialdev,{pty},38400n81,local\n"
                      "  options:\n    chardelay: false\n")
    server = subprocess.Popen(["ser2net", "-n", "-c", str(config)], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return server
        except OSError:
            time.sleep(0.05)
    server.kill()
    raise RuntimeError(f"ser2net did not listen on {port}")


def median_ms(port: int, request: bytes, reply_length: int) -> float:
    line = serial.serial_for_url(f"socket://127.0.0.1:{port}", timeout=1)
    try:
        times = []
        for call in range(WARM_UP + CALLS):
            start = time.perf_counter()
            line.write(request)
            reply = line.read(reply_length)
            elapsed = time.perf_counter() - start
            if len(reply) != reply_length:
                raise RuntimeError(f"a reply of {len(reply)} bytes, not {reply_length}")
            if call >= WARM_UP:
                times.append(elapsed * 1e3)
            time.sleep(0.02)
        return statistics.median(times)
    finally:
        line.close()


def main() -> None:
    build = Path(sys.argv[1] if len(sys.argv) > 1 else "build/bench").resolve()
    os.environ.setdefault("TQ735USB_LIBRARY", str(build / "lib" / "libTQ735usb.so"))
    sys.path.insert(0, str(BENCH.parent / "python"))
    simulator = build / "bin" / "tq735-sim"
    request, reply_length = get_temp_frames(simulator)
    print("| ser2net accepter | pyserial GetTemp, median ms |\n|---|---:|")
    with tempfile.TemporaryDirectory() as work:
        for accepter in ("tcp", "tcp(nodelay)"):
            board = Simulator(simulator, "--baud-pace")
            port = free_port()
            server = ser2net(Path(work), accepter, port, board.port)
            try:
                print(f"| `{accepter}` | {median_ms(port, request, reply_length):.2f} |")
            finally:
                server.terminate()
                server.wait()
                board.stop()


if __name__ == "__main__":
    main()
