"""Every call of tq735.Board against the simulator."""

from __future__ import annotations

import dataclasses
import os

import pytest

import tq735
from tq735.pytest_plugin import SimulatorFactory

Outputs = tq735.Outputs


def test_the_library_is_the_build_trees() -> None:
    assert tq735.library_path() == os.environ["TQ735USB_LIBRARY"]


def test_info_names_the_board(tq735_sim: SimulatorFactory) -> None:
    with tq735.open(tq735_sim("--info", "TQ-735 bench 7")) as board:
        assert board.info == "TQ-735 bench 7"


def test_read_gives_the_whole_state(tq735_sim: SimulatorFactory) -> None:
    with tq735.open(tq735_sim("--ambient", "30", "--time-scale", "0")) as board:
        state = board.read()
    assert isinstance(state, tq735.State)
    # The simulator's thermometers read ambient with offsets 0, +1, -1, +2.
    assert (state.th1, state.th2, state.th3, state.th4) == (30, 31, 29, 32)
    assert state.fan == tq735.Switch(on=False, t_on=50, t_off=45)
    assert state.alarm == tq735.Switch(on=False, t_on=55, t_off=50)
    assert state.outputs == Outputs.NONE
    with pytest.raises(dataclasses.FrozenInstanceError):
        state.th1 = 0  # type: ignore[misc]


def test_temperatures_with_the_state_bits(tq735_sim: SimulatorFactory) -> None:
    with tq735.open(tq735_sim("--ambient", "60", "--time-scale", "0")) as board:
        reading = board.temperatures()
    assert reading == (60, 61, 59, 62, 0x03)
    th1, th2, th3, th4, state = reading
    assert (th1, th4) == (60, 62)
    # 62 is above both switch-on thresholds.
    assert reading.fan_on and reading.alarm_on
    assert reading.state == 0x03 and reading.th3 == 59


def test_outputs_are_written_and_read_back(board: tq735.Board) -> None:
    board.set_outputs(Outputs.OUT1 | Outputs.OUT6 | Outputs.ENABLE)
    assert board.outputs() == Outputs.OUT1 | Outputs.OUT6 | Outputs.ENABLE
    assert board.read().outputs == 0x61
    board.set_outputs(0x85)  # a plain number; bit 7 is passed through
    assert int(board.outputs()) == 0x85
    board.set_outputs(Outputs.NONE)
    assert board.outputs() == Outputs.NONE


def test_fan_and_alarm_thresholds(board: tq735.Board) -> None:
    board.set_fan(60, 55)
    board.set_alarm(80, 80)  # T_OFF equal to T_ON is allowed
    assert board.fan() == (60, 55)
    assert board.alarm() == (80, 80)
    state = board.read()
    assert (state.fan.t_on, state.fan.t_off) == (60, 55)
    assert (state.alarm.t_on, state.alarm.t_off) == (80, 80)


@pytest.mark.parametrize("setting", ["set_fan", "set_alarm"])
def test_t_off_above_t_on_is_refused_before_sending(tq735_sim: SimulatorFactory,
                                                    setting: str) -> None:
    # A board that would answer every request busy: a request that were sent
    # would fail as a StatusError, not as the refusal.
    with tq735.open(tq735_sim("--faults-after", "1", "--busy", "1")) as board:
        with pytest.raises(tq735.ThresholdError) as refused:
            getattr(board, setting)(40, 41)
    assert str(refused.value) == "T_OFF (41) must not be above T_ON (40)"
    assert isinstance(refused.value, ValueError)


def test_the_refusal_is_the_clients(tq735_sim: SimulatorFactory, client: str) -> None:
    import subprocess
    run = subprocess.run([client, "--port", tq735_sim(), "set-fan", "40", "41"],
                         capture_output=True, text=True, check=False)
    assert run.returncode != 0
    assert "T_OFF (41) must not be above T_ON (40)" in run.stderr


@pytest.mark.parametrize("values", [(256, 0), (-1, 0), (50, 300)])
def test_thresholds_out_of_a_byte_are_refused(board: tq735.Board, values: tuple[int, int]) -> None:
    with pytest.raises(tq735.ThresholdError, match="is not a whole number of degrees from 0 to 255"):
        board.set_fan(*values)
    assert board.fan() == (50, 45)


@pytest.mark.parametrize("bits", [256, -1])
def test_outputs_out_of_a_byte_are_refused(board: tq735.Board, bits: int) -> None:
    with pytest.raises(ValueError):
        board.set_outputs(bits)


NOT_INTS = [3.7, 5.0, "5", b"\x05", True, False, None, [1]]


@pytest.mark.parametrize("value", NOT_INTS, ids=repr)
def test_outputs_that_are_not_an_int_are_refused_unsent(board: tq735.Board, value: object) -> None:
    board.set_outputs(0x21)
    with pytest.raises(TypeError, match="the outputs are an int"):
        board.set_outputs(value)  # type: ignore[arg-type]
    assert board.outputs() == 0x21


@pytest.mark.parametrize("setter", ["set_fan", "set_alarm"])
@pytest.mark.parametrize("value", NOT_INTS, ids=repr)
def test_thresholds_that_are_not_an_int_are_refused_unsent(board: tq735.Board, setter: str,
                                                           value: object) -> None:
    before = (board.fan(), board.alarm())
    for pair in [(value, 0), (60, value)]:
        with pytest.raises(TypeError, match="an int is expected") as refused:
            getattr(board, setter)(*pair)
        assert isinstance(refused.value, tq735.ThresholdError)
    assert (board.fan(), board.alarm()) == before


def test_a_closed_board_refuses_every_call(tq735_sim: SimulatorFactory) -> None:
    board = tq735.open(tq735_sim())
    board.close()
    board.close()  # a second close does nothing
    assert board.closed
    for call in (board.read, board.temperatures, board.fan, board.alarm, board.outputs,
                 lambda: board.info, lambda: board.set_outputs(0), lambda: board.set_fan(50, 45),
                 lambda: board.set_alarm(50, 45)):
        with pytest.raises(tq735.Error, match="the board is closed"):
            call()


def test_one_board_per_process(tq735_sim: SimulatorFactory) -> None:
    first, second = tq735_sim("--info", "TQ-735 first"), tq735_sim("--info", "TQ-735 second")
    with tq735.open(first) as board:
        with pytest.raises(tq735.Error, match="one board per process"):
            tq735.open(second)
        assert board.info == "TQ-735 first"
    with tq735.open(second) as board:
        assert board.info == "TQ-735 second"


def test_a_list_of_ports_opens_the_first_that_answers(tq735_sim: SimulatorFactory,
                                                      tmp_path: os.PathLike[str]) -> None:
    silent = tq735_sim("--silent", "1")
    answering = tq735_sim("--info", "TQ-735 second")
    with tq735.open([os.path.join(tmp_path, "none"), silent, answering]) as board:
        assert board.info == "TQ-735 second"


def test_a_port_leaves_the_environment_as_it_was(tq735_sim: SimulatorFactory,
                                                 monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("D2XX_PORTS", "/dev/null")
    monkeypatch.delenv("D2XX_USB", raising=False)
    with tq735.open(tq735_sim()):
        assert os.environ["D2XX_PORTS"] == "/dev/null"
        assert "D2XX_USB" not in os.environ


def test_after_a_port_discovery_follows_the_settings_again(tq735_sim: SimulatorFactory,
                                                           monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("D2XX_USB", "off")
    monkeypatch.setenv("D2XX_PORTS", tq735_sim("--info", "TQ-735 of the settings"))
    with tq735.open(tq735_sim("--info", "TQ-735 named")) as board:
        assert board.info == "TQ-735 named"
    with tq735.open() as board:
        assert board.info == "TQ-735 of the settings"


def test_no_port_runs_discovery_over_d2xx_ports(tq735_sim: SimulatorFactory,
                                                monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("D2XX_USB", "off")
    monkeypatch.setenv("D2XX_PORTS", "/nonexistent:" + tq735_sim("--info", "TQ-735 found"))
    with tq735.open() as board:
        assert board.info == "TQ-735 found"


def test_a_board_is_only_had_from_open() -> None:
    with pytest.raises(TypeError):
        tq735.Board()
