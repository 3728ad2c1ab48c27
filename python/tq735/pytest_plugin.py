"""pytest fixtures for TQ-735 test benches.

Loaded by the ``pytest11`` entry point when the package is installed, or with
``-p tq735.pytest_plugin`` from a source tree.

Fixtures:

``tq735_sim``
    A factory: ``tq735_sim(*options)`` starts ``tq735-sim`` with those
    command-line options (for example ``tq735_sim("--silent", "1",
    "--baud-pace")``) and returns the path of its pty. Every simulator it
    started is stopped after the test.

``board``
    An open ``tq735.Board``: on a fresh simulator, or on the real board when
    ``--tq735-port PATH`` is given, so that the same tests run on the bench.
    ``@pytest.mark.tq735_sim(*options)`` gives the simulator its options
    (a real board ignores them). Closed after the test.

Options: ``--tq735-port PATH`` (the bench's board) and ``--tq735-sim PATH``
(the simulator program; else ``$TQ735_SIM``, else ``tq735-sim`` on PATH).
"""

from __future__ import annotations

import os
import selectors
import shutil
import signal
import subprocess
import time
from collections.abc import Callable, Iterator
from typing import Optional

import pytest

import tq735

START_LIMIT = 5.0
STOP_LIMIT = 5.0

SimulatorFactory = Callable[..., str]


def pytest_addoption(parser: pytest.Parser) -> None:
    group = parser.getgroup("tq735", "TQ-735 board")
    group.addoption("--tq735-port", metavar="PATH", default=None,
                    help="run the board fixture on the board at this serial port instead of "
                         "on a simulator")
    group.addoption("--tq735-sim", metavar="PATH", default=None,
                    help="the tq735-sim program (default: $TQ735_SIM, else tq735-sim on PATH)")


def pytest_configure(config: pytest.Config) -> None:
    config.addinivalue_line(
        "markers", "tq735_sim(*options): tq735-sim's options for the board fixture's simulator")


def _simulator_program(config: pytest.Config) -> str:
    chosen: Optional[str] = config.getoption("tq735_sim") or os.environ.get("TQ735_SIM")
    if chosen:
        return chosen
    found = shutil.which("tq735-sim")
    if found is None:
        raise pytest.UsageError("no tq735-sim: give --tq735-sim PATH or set TQ735_SIM")
    return found


class Simulator:
    """One running tq735-sim, started by the tq735_sim fixture."""

    def __init__(self, program: str, options: tuple[str, ...]) -> None:
        self.command = [program, *options]
        self.process = subprocess.Popen(self.command, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE)
        self.port = self._first_line()

    def _first_line(self) -> str:
        assert self.process.stdout is not None
        fd = self.process.stdout.fileno()
        deadline = time.monotonic() + START_LIMIT
        seen = b""
        with selectors.DefaultSelector() as selector:
            selector.register(fd, selectors.EVENT_READ)
            while b"\n" not in seen:
                left = deadline - time.monotonic()
                if left <= 0 or not selector.select(left):
                    self.stop()
                    raise RuntimeError(f"{' '.join(self.command)}: no pty within {START_LIMIT} s")
                chunk = os.read(fd, 4096)
                if not chunk:
                    code = self.stop()
                    raise RuntimeError(f"{' '.join(self.command)}: ended ({code}) before "
                                       "naming its pty")
                seen += chunk
        return seen.split(b"\n", 1)[0].decode()

    def stop(self) -> int:
        """Stops the simulator (SIGTERM, then SIGKILL) and gives its exit code."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(STOP_LIMIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process.stdout is not None:
            self.process.stdout.close()
        return self.process.returncode

    def kill(self) -> None:
        """Kills the simulator at once, as a board pulled off the line."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


@pytest.fixture
def tq735_simulators(request: pytest.FixtureRequest) -> Iterator[list[Simulator]]:
    """The simulators that tq735_sim started in this test, in order."""
    started: list[Simulator] = []
    yield started
    for simulator in started:
        simulator.stop()


@pytest.fixture
def tq735_sim(request: pytest.FixtureRequest,
              tq735_simulators: list[Simulator]) -> SimulatorFactory:
    """tq735_sim(*options) starts tq735-sim with those options and returns
    its pty's path; it is stopped after the test."""
    program = _simulator_program(request.config)

    def start(*options: str) -> str:
        simulator = Simulator(program, tuple(str(option) for option in options))
        tq735_simulators.append(simulator)
        return simulator.port

    return start


@pytest.fixture
def board(request: pytest.FixtureRequest) -> Iterator[tq735.Board]:
    """An open Board: on the board at --tq735-port, else on a fresh
    simulator with the options of the test's tq735_sim mark."""
    port: Optional[str] = request.config.getoption("tq735_port")
    if port is None:
        marker = request.node.get_closest_marker("tq735_sim")
        options = tuple(str(option) for option in marker.args) if marker else ()
        start: SimulatorFactory = request.getfixturevalue("tq735_sim")
        port = start(*options)
    with tq735.open(port) as opened:
        yield opened
