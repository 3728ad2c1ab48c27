"""Where the package looks for libTQ735usb, and what it says when it finds
none: every place it tried, and how to point it at one."""

from __future__ import annotations

import subprocess
import sys
from pathlib import Path

import pytest

from tq735 import _library

HERE = Path(__file__).resolve().parent

LOOKUP = """
import json, sys
from tq735 import _library
_library.SONAME = sys.argv[1]
try:
    _library.load()
    print(json.dumps({"loaded": _library.loaded_path()}))
except OSError as error:
    print(json.dumps({"error": str(error), "candidates": _library.candidates()}))
"""


def lookup(env_library: str, soname: str = _library.SONAME) -> dict[str, object]:
    """The package's lookup in a Python of its own, from the source tree."""
    import json
    import os

    env = {key: value for key, value in os.environ.items() if key != "TQ735USB_LIBRARY"}
    env["PYTHONPATH"] = str(Path(_library.__file__).resolve().parent.parent)
    if env_library:
        env["TQ735USB_LIBRARY"] = env_library
    out = subprocess.run([sys.executable, "-c", LOOKUP, soname], env=env, check=True,
                         capture_output=True, text=True, cwd="/").stdout
    result: dict[str, object] = json.loads(out)
    return result


def test_a_named_library_is_the_only_one_tried(tmp_path: Path) -> None:
    missing = str(tmp_path / "libTQ735usb.so.1")
    result = lookup(missing)
    assert result["candidates"] == [missing]
    assert result["error"] == (
        f"cannot load libTQ735usb (from TQ735USB_LIBRARY); tried {missing}: no such file. "
        "To use one: install the tq735 Debian package or the build (cmake --install), "
        "or set TQ735USB_LIBRARY to the library's path")


def test_a_named_library_that_is_not_one_says_why(tmp_path: Path) -> None:
    not_a_library = tmp_path / "libTQ735usb.so.1"
    not_a_library.write_text("not a shared library\n" * 200)
    error = str(lookup(str(not_a_library))["error"])
    assert error.startswith(f"cannot load libTQ735usb (from TQ735USB_LIBRARY); tried "
                            f"{not_a_library}: ")
    assert "invalid ELF header" in error, error


def test_without_a_name_the_loader_and_the_install_folders_are_tried() -> None:
    absent = "libTQ735usb-absent.so.1"
    result = lookup("", absent)
    # From the source tree there is no install layout: nothing above the
    # checkout is tried.
    assert result["candidates"] == [absent, f"/usr/local/lib/{absent}", f"/usr/lib/{absent}"]
    error = str(result["error"])
    assert error.startswith(f"cannot load libTQ735usb; tried {absent} through the system's "
                            "loader: ")
    for place in (f"/usr/local/lib/{absent}: no such file", f"/usr/lib/{absent}: no such file",
                  "set TQ735USB_LIBRARY to the library's path"):
        assert place in error, error


def test_the_build_trees_library_loads_when_named() -> None:
    import os

    assert lookup(os.environ["TQ735USB_LIBRARY"]) == {"loaded": os.environ["TQ735USB_LIBRARY"]}


if __name__ == "__main__":
    sys.exit(pytest.main([__file__]))
