"""Finding and loading libTQ735usb, and the prototypes of its eleven functions.

The library is looked for, in this order:

1. the file named by the environment variable ``TQ735USB_LIBRARY`` (the build
   tree's tests set it);
2. ``libTQ735usb.so.1`` in the library directory of the tree this package is
   installed in (``cmake --install`` and the Debian package put the package in
   ``<prefix>/lib/python3/dist-packages/tq735`` and the library in
   ``<prefix>/lib``);
3. ``libTQ735usb.so.1`` through the system's loader.
"""

from __future__ import annotations

import ctypes
import importlib
import os
from pathlib import Path
from typing import Optional

SONAME = "libTQ735usb.so.1"

# Written by CMake beside this module in an installed tree: the library
# directory relative to this package's directory.
try:
    _FROM_PACKAGE = str(importlib.import_module(__package__ + "._install_layout")
                        .LIBRARY_DIR_FROM_PACKAGE)
except ImportError:  # the source tree: as in an installed tree with lib/
    _FROM_PACKAGE = "../../.."

_Bool = ctypes.c_ubyte  # TQ735_BOOL
_Int = ctypes.c_int32
_IntOut = ctypes.POINTER(ctypes.c_int32)
_TextOut = ctypes.POINTER(ctypes.c_char_p)


def candidates() -> list[str]:
    """The places tried, in order; the last is a bare name for the loader."""
    found: list[str] = []
    chosen = os.environ.get("TQ735USB_LIBRARY", "")
    if chosen:
        return [chosen]
    beside = Path(__file__).resolve().parent / _FROM_PACKAGE / SONAME
    found.append(os.path.normpath(beside))
    found.append(SONAME)
    return found


def _declare(library: ctypes.CDLL) -> None:
    table: dict[str, tuple[Optional[type], list[type]]] = {
        "TQ735_OpenDevice": (_Bool, []),
        "TQ735_CloseDevice": (_Bool, []),
        "TQ735_GetLastError": (None, [_TextOut]),
        "TQ735_GetInfo": (_Bool, [_TextOut]),
        "TQ735_SetOuts": (_Bool, [_Int]),
        "TQ735_GetOuts": (_Bool, [_IntOut]),
        "TQ735_SetFan": (_Bool, [_Int, _Int]),
        "TQ735_GetFan": (_Bool, [_IntOut, _IntOut]),
        "TQ735_SetAlarm": (_Bool, [_Int, _Int]),
        "TQ735_GetAlarm": (_Bool, [_IntOut, _IntOut]),
        "TQ735_GetTemp": (_Bool, [_IntOut, _IntOut, _IntOut, _IntOut, _IntOut]),
    }
    for name, (result, arguments) in table.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments


_loaded: Optional[ctypes.CDLL] = None
_loaded_path = ""


def load() -> ctypes.CDLL:
    """The library, loaded on first use; OSError when it is nowhere."""
    global _loaded, _loaded_path
    if _loaded is not None:
        return _loaded
    problems: list[str] = []
    for path in candidates():
        if os.sep in path and not os.path.exists(path):
            problems.append(f"{path}: no such file")
            continue
        try:
            library = ctypes.CDLL(path)
        except OSError as error:
            problems.append(str(error))
            continue
        _declare(library)
        _loaded, _loaded_path = library, path
        return library
    raise OSError("cannot load libTQ735usb: " + "; ".join(problems))


DRIVER_SONAME = "libftd2xx.so.1"
_driver: Optional[ctypes.CDLL] = None


def driver() -> ctypes.CDLL:
    """The libftd2xx that libTQ735usb loaded, for its device choice: which
    ports discovery tries, choosing them, and why one gives no board. Found by
    its name among the libraries already loaded."""
    global _driver
    if _driver is None:
        load()
        library = ctypes.CDLL(DRIVER_SONAME)
        library.D2XX_UsbTried.restype = ctypes.c_int
        library.D2XX_UsbTried.argtypes = []
        library.D2XX_GetNamedPort.restype = ctypes.c_uint32
        library.D2XX_GetNamedPort.argtypes = [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_uint32]
        library.D2XX_GetPortProblem.restype = ctypes.c_uint32
        library.D2XX_GetPortProblem.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_uint32]
        library.D2XX_GetOpenProblem.restype = ctypes.c_uint32
        library.D2XX_GetOpenProblem.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_uint32]
        library.D2XX_ChoosePorts.restype = ctypes.c_uint32
        library.D2XX_ChoosePorts.argtypes = [ctypes.POINTER(ctypes.c_char_p), ctypes.c_uint32]
        library.D2XX_ChooseFromSettings.restype = ctypes.c_uint32
        library.D2XX_ChooseFromSettings.argtypes = []
        _driver = library
    return _driver


def loaded_path() -> str:
    """Where the library was loaded from ('' before it is)."""
    return _loaded_path
