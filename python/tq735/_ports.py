"""Why a named port gave no board, in the words of the ``tq735`` client.

This follows tools/port_check.cpp, tools/device_choice.cpp and the client's
message for a failed open (tools/commands.cpp), so that ``tq735.NotFound``
says what ``tq735 --port PATH`` would say.
"""

from __future__ import annotations

import errno
import fcntl
import os
from collections.abc import Sequence

NOT_FOUND = "no TQ-735 board found"
# The client's hint, with the Python way of naming a port.
PORT_HINT = ("to try serial ports or a tq735-sim pty as well, use tq735.open(PATH) or "
             "set D2XX_PORTS=PATH[:PATH...]")

_BUSY = "busy (held by another process)"


def _open_problem(number: int) -> str:
    if number in (errno.ENOENT, errno.ENOTDIR):
        return "does not exist"
    if number in (errno.EACCES, errno.EPERM):
        return "permission denied"
    if number == errno.EBUSY:
        return _BUSY
    return os.strerror(number)


def port_problem(path: str) -> str:
    """Why PATH gave no board: it does not exist, is not a terminal, is held
    by another process, or opened but no TQ-735 answered."""
    # Non-blocking, so that neither a FIFO nor a modem line holds us here.
    try:
        fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError as error:
        return _open_problem(error.errno or 0)
    try:
        if not os.isatty(fd):
            return "not a terminal"
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError as error:
            return _BUSY if error.errno == errno.EWOULDBLOCK else os.strerror(error.errno or 0)
        return "opened, but no TQ-735 answered"
    finally:
        os.close(fd)  # also lets go of the lock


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


def named_ports(setting: str) -> list[str]:
    """The paths of a D2XX_PORTS setting, empty entries left out."""
    return [path for path in setting.split(":") if path]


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
