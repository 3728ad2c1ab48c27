"""Each fault of the simulator becomes the right exception, within the
library's bounds, and the board goes on working after it."""

from __future__ import annotations

import signal
import threading
import time
from typing import Optional

import pytest

import tq735
from tq735.pytest_plugin import Simulator, SimulatorFactory

# The library waits 200 ms per byte; a reply that never comes in full fails
# after some of those. Far above that is a hang.
BOUND = 2.0

LINE = tq735.LineError
STATUS = tq735.StatusError

FAULTS: list[tuple[list[str], Optional[type[tq735.Error]], str]] = [
    (["--silent", "1"], LINE, "IO error: device not responding."),
    (["--bad-crc", "1"], LINE, "IO error: device not responding."),
    (["--drop-byte", "1"], LINE, "IO error: device not responding."),
    (["--stall", "500"], LINE, "IO error: device not responding."),
    (["--oversize", "1"], LINE, "IO error: device not responding."),
    (["--noise", "1", "--noise-bytes", "600"], LINE, "IO error: device not responding."),
    (["--busy", "1"], STATUS, "Get temp. error: device busy."),
    # What the library rides out: noise it skips, a copy of the reply, a
    # stall shorter than its time-out.
    (["--noise", "1", "--noise-bytes", "100"], None, ""),
    (["--extra-frame", "1"], None, ""),
    (["--stall", "50"], None, ""),
]


@pytest.mark.parametrize("line", [[], ["--baud-pace"]], ids=["instant", "paced"])
@pytest.mark.parametrize("options,kind,text", FAULTS, ids=[" ".join(f[0]) for f in FAULTS])
def test_a_fault_becomes_its_exception(tq735_sim: SimulatorFactory, options: list[str],
                                       kind: Optional[type[tq735.Error]], text: str,
                                       line: list[str]) -> None:
    # The open goes through; the next reply is struck, then the board is clean.
    port = tq735_sim("--faults-after", "1", "--fault-limit", "1", *options, *line)
    with tq735.open(port) as board:
        started = time.monotonic()
        if kind is None:
            assert board.temperatures().th1 == 25
        else:
            with pytest.raises(kind) as failed:
                board.temperatures()
            assert type(failed.value) is kind
            assert failed.value.text == text
            assert str(failed.value) == text
        assert time.monotonic() - started < BOUND
        if "--stall" in options:
            time.sleep(0.6)  # the rest of the stalled reply comes, and is left behind
        assert board.temperatures().th1 == 25  # the board stays open and answers again


@pytest.mark.parametrize("call,text", [
    ("read", "Get temp. error: device busy."),
    ("outputs", "Get outs error: device busy."),
    ("fan", "Get fan error: device busy."),
    ("alarm", "Get alarm error: device busy."),
    ("set_outputs", "Set outs error: device busy."),
    ("set_fan", "Set fan error: device busy."),
    ("set_alarm", "Set alarm error: device busy."),
])
def test_a_busy_board_refuses_each_command(tq735_sim: SimulatorFactory, call: str,
                                           text: str) -> None:
    arguments = {"set_outputs": (0x41,), "set_fan": (60, 55), "set_alarm": (70, 65)}
    with tq735.open(tq735_sim("--faults-after", "1", "--busy", "1")) as board:
        with pytest.raises(tq735.StatusError) as failed:
            getattr(board, call)(*arguments.get(call, ()))
        assert failed.value.text == text


@pytest.mark.parametrize("failing", [1, 2, 3, 4])
def test_read_never_returns_half_a_state(tq735_sim: SimulatorFactory, failing: int) -> None:
    # read() makes four requests after the open's one; the one numbered
    # `failing` gets no reply.
    port = tq735_sim("--faults-after", str(failing), "--fault-limit", "1", "--silent", "1")
    with tq735.open(port) as board:
        with pytest.raises(tq735.LineError):
            board.read()
        assert board.read().fan.t_on == 50


def test_every_line_error_text_begins_with_io_error(tq735_sim: SimulatorFactory) -> None:
    with tq735.open(tq735_sim("--faults-after", "1", "--silent", "1")) as board:
        for call in (board.read, board.fan, board.alarm, board.outputs,
                     lambda: board.set_outputs(1), lambda: board.set_fan(50, 40),
                     lambda: board.set_alarm(50, 40), lambda: board.info):
            with pytest.raises(tq735.LineError) as failed:
                call()
            assert failed.value.text.startswith("IO error: ")


def test_a_killed_simulator_gives_an_error_not_a_hang(
        tq735_sim: SimulatorFactory, tq735_simulators: list[Simulator]) -> None:
    with tq735.open(tq735_sim()) as board:
        assert board.temperatures().th1 == 25
        tq735_simulators[-1].kill()
        for _ in range(3):
            started = time.monotonic()
            with pytest.raises(tq735.LineError):
                board.read()
            assert time.monotonic() - started < BOUND


def test_a_simulator_killed_during_calls_of_another_thread(
        tq735_sim: SimulatorFactory, tq735_simulators: list[Simulator]) -> None:
    errors: list[tq735.Error] = []
    stop = threading.Event()
    with tq735.open(tq735_sim("--baud-pace")) as board:
        def poll() -> None:
            while not stop.is_set():
                try:
                    board.read()
                except tq735.Error as error:
                    errors.append(error)
                    return

        worker = threading.Thread(target=poll)
        worker.start()
        time.sleep(0.2)
        killed = time.monotonic()
        tq735_simulators[-1].process.send_signal(signal.SIGKILL)
        worker.join(BOUND)
        stop.set()
        assert not worker.is_alive(), "the call hangs on a killed simulator"
        assert time.monotonic() - killed < BOUND
    assert len(errors) == 1 and isinstance(errors[0], tq735.LineError)
