"""Why a named port gave no board, in the words of the ``tq735`` client.

The ports and their reasons come from libftd2xx itself, as the client takes
them; the message for a failed open follows the client's (tools/commands.cpp),
so that ``tq735.NotFound`` says what ``tq735 --port PORT`` would say.
"""

from __future__ import annotations

import ctypes
import os
from collections.abc import Sequence

from . import _library

NOT_FOUND = "no TQ-735 board found"
# The client's hint, with the Python way of naming a port.
PORT_HINT = ("to try serial ports or a tq735-sim pty as well, use tq735.open(PATH) or "
             "set D2XX_PORTS=PATH[:PATH...]")

_FT_OK = 0
_FT_DEVICE_NOT_FOUND = 2
_NAME_SIZE = 4096


def port_problem(port: str) -> str:
    """Why PORT gave no board, as libftd2xx found it when discovery opened
    the port: it does not exist, is not a terminal, is held by another
    process, refused the connection, ... or it opened but no TQ-735 answered.
    A port discovery did not reach is opened here to find out."""
    problem = ctypes.create_string_buffer(256)
    name = os.fsencode(port)
    status = _library.driver().D2XX_GetOpenProblem(name, problem, len(problem))
    if status == _FT_DEVICE_NOT_FOUND:
        status = _library.driver().D2XX_GetPortProblem(name, problem, len(problem))
    if status != _FT_OK:
        return "cannot be tried"
    return os.fsdecode(problem.value) or "opened, but no TQ-735 answered"


def named_ports() -> list[str]:
    """The ports of D2XX_PORTS as libftd2xx reads them, in order."""
    ports = []
    name = ctypes.create_string_buffer(_NAME_SIZE)
    index = 0
    while _library.driver().D2XX_GetNamedPort(index, name, len(name)) == _FT_OK:
        ports.append(os.fsdecode(name.value))
        index += 1
    return ports


def choose_only(ports: Sequence[str]) -> None:
    """From now on these ports alone and no USB converter, as the client's
    --port chooses them; the environment is left as it is."""
    names = (ctypes.c_char_p * len(ports))(*(os.fsencode(port) for port in ports))
    if _library.driver().D2XX_ChoosePorts(names, len(ports)) != _FT_OK:
        raise ValueError("the ports " + ", ".join(repr(port) for port in ports)
                         + " cannot be chosen (empty, or holding ':')")


def choose_from_settings() -> None:
    """From now on the devices that D2XX_PORTS and D2XX_USB name again."""
    _library.driver().D2XX_ChooseFromSettings()


def usb_tried() -> bool:
    """Whether D2XX_USB lets discovery try USB converters."""
    return bool(_library.driver().D2XX_UsbTried())


def printable_text(text: str) -> str:
    """The client's PrintableText: bytes outside printable ASCII, and the
    backslash, as \\xHH."""
    shown = []
    for byte in os.fsencode(text):
        if 0x20 <= byte < 0x7F and byte != 0x5C:
            shown.append(chr(byte))
        else:
            shown.append(f"\\x{byte:02X}")
    return "".join(shown)


def not_found_message(error: str, ports: Sequence[str], usb_tried: bool,
                      problems: Sequence[str]) -> str:
    """The client's message when no board answered: where it looked, the
    library's text, then each named port with its reason."""
    where = " among the USB converters" if usb_tried else ""
    if ports:
        where += (" on" if not where else " and") + " the ports named"
    message = NOT_FOUND + where
    if error:
        message += ": " + error
    for path, problem in zip(ports, problems):
        message += "\n  " + printable_text(path) + ": " + problem
    if not ports:
        message += "\n  " + PORT_HINT
    return message
