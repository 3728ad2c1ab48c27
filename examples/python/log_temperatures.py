#!/usr/bin/env python3
"""Logs the board's temperatures as CSV, one line per poll.

    log_temperatures.py --port /dev/ttyUSB0 --interval 1 --count 60 > log.csv

Without --port the board is found as the library finds it (USB converters
and D2XX_PORTS). A poll that fails is logged as a line with the error and
the logging goes on.
"""

from __future__ import annotations

import argparse
import csv
import sys
import time
from datetime import datetime, timezone
from typing import Optional

import tq735

COLUMNS = ["time", "th1", "th2", "th3", "th4", "fan_on", "alarm_on", "outputs", "error"]


def main(arguments: Optional[list[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0] if __doc__ else None)
    parser.add_argument("--port", action="append", help="serial port or tq735-sim pty (repeatable)")
    parser.add_argument("--interval", type=float, default=1.0, help="seconds between polls")
    parser.add_argument("--count", type=int, default=0, help="polls to make (0: until Ctrl+C)")
    options = parser.parse_args(arguments)

    try:
        board = tq735.open(options.port)
    except tq735.NotFound as error:
        print(f"log_temperatures: {error}", file=sys.stderr)
        return 1
    out = csv.writer(sys.stdout, lineterminator="\n")
    out.writerow(COLUMNS)
    polls = 0
    with board:
        try:
            while options.count == 0 or polls < options.count:
                if polls:
                    time.sleep(options.interval)
                now = datetime.now(timezone.utc).isoformat(timespec="milliseconds")
                try:
                    state = board.read()
                except tq735.Error as error:
                    out.writerow([now, "", "", "", "", "", "", "", error.text])
                else:
                    out.writerow([now, state.th1, state.th2, state.th3, state.th4,
                                  int(state.fan.on), int(state.alarm.on),
                                  f"0x{int(state.outputs):02X}", ""])
                sys.stdout.flush()
                polls += 1
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
