"""The examples in examples/python, run as a user runs them."""

from __future__ import annotations

import csv
import io
import os
import subprocess
import sys
from pathlib import Path

from tq735.pytest_plugin import SimulatorFactory

EXAMPLES = Path(__file__).resolve().parents[2] / "examples" / "python"


def test_the_bench_test_passes_on_a_time_scaled_simulator(tmp_path: Path) -> None:
    run = subprocess.run([sys.executable, "-m", "pytest", "-p", "tq735.pytest_plugin",
                          "-p", "no:cacheprovider", "-v", str(EXAMPLES / "test_fan_bench.py")],
                         capture_output=True, text=True, cwd=tmp_path, check=False)
    assert run.returncode == 0, run.stdout + run.stderr
    assert "test_outputs_heat_the_board_until_the_fan_switches_on PASSED" in run.stdout
    assert "2 passed" in run.stdout


def test_the_logging_script_writes_csv(tq735_sim: SimulatorFactory) -> None:
    port = tq735_sim("--ambient", "31", "--time-scale", "0")
    run = subprocess.run([sys.executable, str(EXAMPLES / "log_temperatures.py"), "--port", port,
                          "--interval", "0.01", "--count", "3"],
                         capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stderr
    rows = list(csv.DictReader(io.StringIO(run.stdout)))
    assert len(rows) == 3
    for row in rows:
        assert (row["th1"], row["th2"], row["th3"], row["th4"]) == ("31", "32", "30", "33")
        assert row["outputs"] == "0x00" and row["error"] == ""


def test_the_logging_script_logs_a_failing_poll(tq735_sim: SimulatorFactory) -> None:
    port = tq735_sim("--faults-after", "5", "--fault-limit", "1", "--busy", "1")
    run = subprocess.run([sys.executable, str(EXAMPLES / "log_temperatures.py"), "--port", port,
                          "--interval", "0", "--count", "2"],
                         capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stderr
    rows = list(csv.DictReader(io.StringIO(run.stdout)))
    assert rows[0]["error"] == "" and rows[1]["error"] == "Get temp. error: device busy."


def test_the_logging_script_without_a_board(tmp_path: Path) -> None:
    run = subprocess.run([sys.executable, str(EXAMPLES / "log_temperatures.py"),
                          "--port", str(tmp_path / "none")],
                         capture_output=True, text=True, env=dict(os.environ), check=False)
    assert run.returncode == 1
    assert "none: does not exist" in run.stderr
