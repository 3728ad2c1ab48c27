"""Finding and loading libTQ735usb, and the prototypes of its eleven functions.

The library is looked for, in this order:

1. the file named by the environment variable ``TQ735USB_LIBRARY`` (the build
   tree's tests set it), and nothing else when it is set;
2. ``libTQ735usb.so.1`` in the library directory of the tree this package is
   installed in, when ``cmake --install`` or the Debian package put it there
   (the package in ``<prefix>/lib/python3/dist-packages/tq735``, the library
   in ``<prefix>/lib``);
3. ``libTQ735usb.so.1`` through the system's loader;
4. ``libTQ735usb.so.1`` in ``/usr/local/lib`` and ``/usr/lib``, where
   ``cmake --install`` and the Debian package put it, for a package that pip
   installed on its own.
"""

from __future__ import annotations

import ctypes
import importlib
import os
from pathlib import Path
from typing import Optional

SONAME = "libTQ735usb.so.1"

# Written by CMake beside this module in an installed tree: the library
# directory relative to this package's directory. A wheel and the source
# tree have none.
try:
    _FROM_PACKAGE: Optional[str] = str(importlib.import_module(__package__ + "._install_layout")
                                       .LIBRARY_DIR_FROM_PACKAGE)
except ImportError:
    _FROM_PACKAGE = None

_INSTALL_DIRS = ("/usr/local/lib", "/usr/lib")
_HOW_TO_POINT = ("install the tq735 Debian package or the build (cmake --install), "
                 "or set TQ735USB_LIBRARY to the library's path")

_Bool = ctypes.c_ubyte  # TQ735_BOOL
_Int = ctypes.c_int32
_IntOut = ctypes.POINTER(ctypes.c_int32)
_TextOut = ctypes.POINTER(ctypes.c_char_p)


def candidates() -> list[str]:
    """The places tried, in order; the bare name is the system loader's search."""
    chosen = os.environ.get("TQ735USB_LIBRARY", "")
    if chosen:
        return [chosen]
    found: list[str] = []
    if _FROM_PACKAGE is not None:
        found.append(os.path.normpath(Path(__file__).resolve().parent / _FROM_PACKAGE / SONAME))
    found.append(SONAME)
    found.extend(os.path.join(directory, SONAME) for directory in _INSTALL_DIRS)
    return list(dict.fromkeys(found))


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
    """The library, loaded on first use; OSError, naming every place tried and
    how to point at the library, when it is nowhere."""
    global _loaded, _loaded_path
    if _loaded is not None:
        return _loaded
    problems: list[str] = []
    for path in candidates():
        place = path if os.sep in path else f"{path} through the system's loader"
        if os.sep in path and not os.path.exists(path):
            problems.append(f"{place}: no such file")
            continue
        try:
            library = ctypes.CDLL(path)
        except OSError as error:
            problems.append(f"{place}: {error}")
            continue
        _declare(library)
        _loaded, _loaded_path = library, path
        return library
    source = " (from TQ735USB_LIBRARY)" if os.environ.get("TQ735USB_LIBRARY") else ""
    raise OSError(f"cannot load libTQ735usb{source}; tried " + "; ".join(problems) +
                  f". To use one: {_HOW_TO_POINT}")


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
