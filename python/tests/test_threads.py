"""Two threads sharing one Board."""

from __future__ import annotations

import threading

import pytest

import tq735
from tq735.pytest_plugin import SimulatorFactory

ROUNDS = 150


@pytest.mark.parametrize("line", [[], ["--baud-pace"]], ids=["instant", "paced"])
def test_two_threads_share_a_board(tq735_sim: SimulatorFactory, line: list[str]) -> None:
    failures: list[BaseException] = []
    rounds = ROUNDS if not line else ROUNDS // 5
    with tq735.open(tq735_sim("--info", "TQ-735 shared", *line)) as board:
        def writer(t_on: int) -> None:
            # Each thread's thresholds, written and read back under the one
            # lock, are whole pairs of one thread or the other.
            try:
                for _ in range(rounds):
                    board.set_fan(t_on, t_on - 5)
                    state = board.read()
                    assert state.fan.t_on in (60, 70)
                    assert state.fan.t_off == state.fan.t_on - 5
                    assert board.info == "TQ-735 shared"
                    assert board.temperatures().th1 == 25
            except BaseException as error:  # handed to the main thread
                failures.append(error)

        threads = [threading.Thread(target=writer, args=(t_on,)) for t_on in (60, 70)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(60)
        assert not any(thread.is_alive() for thread in threads)
    assert failures == []


def test_read_holds_the_lock_over_its_four_requests(tq735_sim: SimulatorFactory) -> None:
    # Another thread's writes come before or after a read, never inside it:
    # the outputs and the fan of one State always belong together.
    failures: list[BaseException] = []
    stop = threading.Event()
    with tq735.open(tq735_sim()) as board:
        board.set_outputs(0)
        board.set_fan(60, 40)

        def flip() -> None:
            try:
                value = 0
                while not stop.is_set():
                    value ^= 1
                    with tq735._lock:  # both settings as one change
                        board.set_outputs(value)
                        board.set_fan(60 + value, 40)
            except BaseException as error:
                failures.append(error)

        flipper = threading.Thread(target=flip)
        flipper.start()
        try:
            for _ in range(ROUNDS):
                state = board.read()
                assert state.fan.t_on - 60 == int(state.outputs)
        finally:
            stop.set()
            flipper.join(10)
    assert failures == []
