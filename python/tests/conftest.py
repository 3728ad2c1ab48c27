"""The package's tests: the simulator and the client come from the build
tree through TQ735_SIM and TQ735_CLIENT, the library through
TQ735USB_LIBRARY (tests/python/CMakeLists.txt sets them)."""

from __future__ import annotations

import os
from collections.abc import Iterator

import pytest

import tq735

pytest_plugins = ["pytester"]


@pytest.fixture
def client() -> str:
    """The tq735 command-line client of the build."""
    path = os.environ.get("TQ735_CLIENT", "")
    if not path:
        pytest.fail("TQ735_CLIENT names no tq735 client")
    return path


@pytest.fixture(autouse=True)
def no_board_left_open() -> Iterator[None]:
    """Every test leaves the process's one board closed."""
    yield
    assert tq735._open_board is None, "a test left its board open"
