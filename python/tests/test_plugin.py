"""The pytest plugin's fixtures, in pytest runs of their own."""

from __future__ import annotations

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

import tq735
from tq735.pytest_plugin import SimulatorFactory

PLUGIN = ["-p", "tq735.pytest_plugin", "-p", "no:cacheprovider"]


def run_pytest(pytester: pytest.Pytester, *arguments: str) -> pytest.RunResult:
    # A process of its own: the board of that run is not this process's.
    return pytester.runpytest_subprocess(*PLUGIN, *arguments)


def test_tq735_sim_starts_simulators_and_stops_them(pytester: pytest.Pytester,
                                                    tmp_path: Path) -> None:
    record = tmp_path / "ports.json"
    pytester.makepyfile(f"""
        import json, os
        import tq735

        def test_two(tq735_sim, tq735_simulators):
            plain = tq735_sim()
            named = tq735_sim("--info", "TQ-735 second", "--ambient", "40")
            assert os.path.exists(plain) and os.path.exists(named) and plain != named
            with tq735.open(named) as board:
                assert board.info == "TQ-735 second"
                assert board.temperatures().th1 == 40
            assert [s.port for s in tq735_simulators] == [plain, named]
            pids = [s.process.pid for s in tq735_simulators]
            json.dump(pids, open({str(record)!r}, "w"))
        """)
    result = run_pytest(pytester)
    result.assert_outcomes(passed=1)
    # Stopped after the test and waited for. (Their pty numbers may be
    # another test's now, so the processes tell.)
    for pid in json.loads(record.read_text()):
        with pytest.raises(ProcessLookupError):
            os.kill(pid, 0)


def test_a_simulator_that_does_not_start_fails_the_test(pytester: pytest.Pytester) -> None:
    pytester.makepyfile("""
        def test_bad(tq735_sim):
            tq735_sim("--no-such-option")
        """)
    result = run_pytest(pytester)
    result.assert_outcomes(failed=1)
    result.stdout.fnmatch_lines(["*before naming its pty*"])


def test_board_is_open_on_a_fresh_simulator(pytester: pytest.Pytester) -> None:
    pytester.makepyfile("""
        import pytest
        import tq735

        def test_first(board):
            assert board.info.startswith("TQ-735 simulator")
            assert board.read().outputs == tq735.Outputs.NONE
            board.set_outputs(0x41)

        def test_second_is_fresh(board):
            assert board.read().outputs == tq735.Outputs.NONE

        @pytest.mark.tq735_sim("--info", "TQ-735 marked", "--ambient", "33")
        def test_marked(board):
            assert board.info == "TQ-735 marked"
            assert board.temperatures().th1 == 33

        def test_closed_after(board):
            pass

        def test_and_no_board_left_open():
            assert tq735._open_board is None
        """)
    run_pytest(pytester).assert_outcomes(passed=5)


def test_board_on_the_bench_port(pytester: pytest.Pytester, tq735_sim: SimulatorFactory) -> None:
    port = tq735_sim("--info", "TQ-735 on the bench")
    pytester.makepyfile("""
        import pytest

        @pytest.mark.tq735_sim("--info", "TQ-735 not this one")
        def test_bench(board):
            assert board.info == "TQ-735 on the bench"
            board.set_outputs(0x2A)
        """)
    run_pytest(pytester, "--tq735-port", port).assert_outcomes(passed=1)
    with tq735.open(port) as board:
        assert int(board.outputs()) == 0x2A


def test_no_board_on_the_bench_port_is_an_error(pytester: pytest.Pytester, tmp_path: Path) -> None:
    pytester.makepyfile("""
        def test_bench(board):
            pass
        """)
    result = run_pytest(pytester, "--tq735-port", str(tmp_path / "none"))
    result.assert_outcomes(errors=1)
    result.stdout.fnmatch_lines(["*NotFound*", "*none: does not exist*"])


def test_the_simulator_program_by_option(pytester: pytest.Pytester, tmp_path: Path) -> None:
    pytester.makepyfile("""
        def test_sim(tq735_sim):
            tq735_sim()
        """)
    env_sim = os.environ.pop("TQ735_SIM")
    try:
        result = run_pytest(pytester, "--tq735-sim", env_sim)
        result.assert_outcomes(passed=1)
        result = run_pytest(pytester, "--tq735-sim", str(tmp_path / "none"))
        result.assert_outcomes(failed=1)
    finally:
        os.environ["TQ735_SIM"] = env_sim


def test_the_options_are_in_help() -> None:
    run = subprocess.run([sys.executable, "-m", "pytest", *PLUGIN, "--help"],
                         capture_output=True, text=True, check=True)
    assert "--tq735-port=PATH" in run.stdout
    assert "--tq735-sim=PATH" in run.stdout
    markers = subprocess.run([sys.executable, "-m", "pytest", *PLUGIN, "--markers"],
                             capture_output=True, text=True, check=True)
    assert "@pytest.mark.tq735_sim(*options)" in markers.stdout
