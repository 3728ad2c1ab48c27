"""A bench test: with the outputs on the board heats up, and the fan
switches on once the hottest thermometer reaches the fan's T_ON.

On a simulator (time-scaled, so that minutes of heating take a second):

    pytest examples/python            # installed: the tq735 plugin loads itself
    pytest -p tq735.pytest_plugin examples/python     # from a source tree

On the bench, against the real board:

    pytest examples/python --tq735-port /dev/ttyUSB0
"""

from __future__ import annotations

import os
import time

import pytest

import tq735

# The simulator's time runs 60 times as fast as the wall clock; a real board
# takes its own time, so the bench gives it longer (TQ735_HEAT_SECONDS).
pytestmark = pytest.mark.tq735_sim("--time-scale", "60")
HEAT_SECONDS = float(os.environ.get("TQ735_HEAT_SECONDS", "30"))

ALL_OUTPUTS = (tq735.Outputs.OUT1 | tq735.Outputs.OUT2 | tq735.Outputs.OUT3 |
               tq735.Outputs.OUT4 | tq735.Outputs.OUT5 | tq735.Outputs.OUT6)


def hottest(state: tq735.State) -> int:
    return max(state.th1, state.th2, state.th3, state.th4)


def test_outputs_heat_the_board_until_the_fan_switches_on(board: tq735.Board) -> None:
    board.set_outputs(tq735.Outputs.NONE)
    start = board.read()
    assert not start.fan.on, "the fan is on before the test heats anything"

    # The fan comes on a few degrees above where the board is now.
    t_on = hottest(start) + 4
    board.set_fan(t_on, t_on - 2)
    board.set_alarm(t_on + 30, t_on + 25)

    board.set_outputs(ALL_OUTPUTS | tq735.Outputs.ENABLE)
    try:
        deadline = time.monotonic() + HEAT_SECONDS
        state = board.read()
        while not state.fan.on and time.monotonic() < deadline:
            time.sleep(0.05)
            state = board.read()
    finally:
        board.set_outputs(tq735.Outputs.NONE)

    assert state.fan.on, f"the fan stayed off at {hottest(state)} C (T_ON {t_on} C)"
    assert hottest(state) >= t_on
    assert min(state.th1, state.th2, state.th3, state.th4) > min(start.th1, start.th2,
                                                                 start.th3, start.th4)
    assert not state.alarm.on
    assert state.fan == tq735.Switch(on=True, t_on=t_on, t_off=t_on - 2)


def test_outputs_without_enable_do_not_heat(board: tq735.Board) -> None:
    start = board.read()
    board.set_outputs(ALL_OUTPUTS)  # ENABLE off: the loads stay off
    try:
        time.sleep(0.5)
        state = board.read()
    finally:
        board.set_outputs(tq735.Outputs.NONE)
    assert state.outputs == ALL_OUTPUTS
    assert hottest(state) <= hottest(start)
