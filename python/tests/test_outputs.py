"""The outputs print as their names on every Python, 3.11's IntFlag included."""

from __future__ import annotations

import pytest

import tq735
from tq735.pytest_plugin import SimulatorFactory

Outputs = tq735.Outputs


@pytest.mark.parametrize("outputs, text", [
    (Outputs.NONE, "Outputs.NONE"),
    (Outputs.OUT1, "Outputs.OUT1"),
    (Outputs.OUT1 | Outputs.ENABLE, "Outputs.OUT1|ENABLE"),
    (Outputs.ENABLE | Outputs.OUT6 | Outputs.OUT1, "Outputs.OUT1|OUT6|ENABLE"),
    (Outputs(0x7F), "Outputs.OUT1|OUT2|OUT3|OUT4|OUT5|OUT6|ENABLE"),
    (Outputs(0xC1), "Outputs.OUT1|ENABLE|0x80"),
])
def test_outputs_print_as_names(outputs: Outputs, text: str) -> None:
    assert str(outputs) == text
    assert f"{outputs}" == text
    assert "{}".format(outputs) == text


def test_a_format_of_numbers_gives_the_number() -> None:
    bits = Outputs.OUT1 | Outputs.ENABLE
    assert f"{bits:#04x}" == "0x41"
    assert f"{bits:d}" == "65"
    assert int(bits) == 65


def test_the_boards_outputs_print_as_names(tq735_sim: SimulatorFactory,
                                           capsys: pytest.CaptureFixture[str]) -> None:
    with tq735.open(tq735_sim("--time-scale", "0")) as board:
        board.set_outputs(Outputs.OUT1 | Outputs.ENABLE)
        print(board.read().outputs)
        board.set_outputs(Outputs.NONE)
    assert capsys.readouterr().out == "Outputs.OUT1|ENABLE\n"
