"""The package, the plugin and the examples pass mypy in strict mode."""

from __future__ import annotations

import os
import shutil
import subprocess
from pathlib import Path

import pytest

import tq735

PACKAGE = Path(tq735.__file__).parent
EXAMPLES = Path(__file__).resolve().parents[2] / "examples" / "python"


def test_py_typed_is_shipped() -> None:
    assert (PACKAGE / "py.typed").exists()


@pytest.mark.parametrize("target", [PACKAGE, EXAMPLES], ids=["package", "examples"])
def test_mypy_strict(target: Path, tmp_path: Path) -> None:
    mypy = shutil.which("mypy")
    assert mypy is not None, "mypy is not installed (scripts/install-deps.sh test)"
    environment = dict(os.environ, MYPYPATH=str(PACKAGE.parent))
    # A cache kept in the build tree makes a second run quick.
    cache = os.environ.get("TQ735_MYPY_CACHE") or str(tmp_path / "cache")
    run = subprocess.run([mypy, "--strict", "--python-executable", "/usr/bin/python3",
                          "--cache-dir", cache, str(target)],
                         capture_output=True, text=True, env=environment, check=False)
    assert run.returncode == 0, run.stdout + run.stderr
