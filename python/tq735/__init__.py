"""The TQ-735 controller board from Python, over the device library libTQ735usb.

    import tq735

    with tq735.open("/dev/ttyUSB0") as board:      # or open() to discover
        board.set_outputs(tq735.Outputs.OUT1 | tq735.Outputs.ENABLE)
        board.set_fan(45, 40)
        state = board.read()
        print(state.th1, state.fan.on, state.outputs)

One board per process. libTQ735usb keeps a single open board for the whole
process: opening finds one board and every call goes to it. So at most one
``Board`` is open at a time in a process; ``open()`` while one is open raises
``tq735.Error``, and a closed ``Board`` refuses every call. To drive two
boards at once, use two processes.

Threads. Every library call, together with the copy of any text it hands out,
runs under one lock of this package, so threads may share a ``Board``: their
requests never interleave on the line, and ``read()`` holds the lock over its
four requests, so a ``State`` comes from one uninterrupted series of replies.
A call blocks its thread for the whole exchange: a reply that does not come
fails after the library's time-outs (200 ms per byte), never later.

Failures raise ``tq735.Error``: ``LineError`` when the line gave no whole,
correct reply (the library's "IO error: ..." texts), ``StatusError`` when the
board answered with a failing status (such as "Get fan error: device busy."),
``NotFound`` when no board answered the open, with each named port's reason,
and ``ThresholdError`` (also a ``ValueError``) for a setting refused before
anything was sent. Each carries the library's text as ``text``.
"""

from __future__ import annotations

import ctypes
import enum
import importlib
import os
import threading
from collections.abc import Iterator, Sequence
from contextlib import contextmanager
from dataclasses import dataclass
from types import TracebackType
from typing import NamedTuple, Optional, Union

from . import _library, _ports

__all__ = [
    "Board", "Error", "LineError", "NotFound", "Outputs", "State", "StatusError", "Switch",
    "Temperatures", "ThresholdError", "ThresholdTypeError", "library_path", "open",
]

# The project's version, written by the build (a wheel's, or CMake's install).
try:
    __version__ = str(importlib.import_module(__name__ + "._version").__version__)
except ImportError:  # the source tree, neither built nor installed
    __version__ = "unknown"

# The one lock: every library call and the copy of its texts run under it.
_lock = threading.RLock()
# The open board of this process, if any.
_open_board: Optional["Board"] = None

_IO_ERROR = "IO error: "
_NOT_READY = "IO error: device not ready."
_NO_TEXT = "the board did not carry out the command"


class Error(Exception):
    """A call to the board failed; ``text`` is the library's text."""

    def __init__(self, text: str) -> None:
        super().__init__(text)
        self.text = text


class LineError(Error):
    """No whole, correct reply came over the line ("IO error: ..."): the
    board is silent, gone or garbled. The board stays open; a later call
    may succeed."""


class StatusError(Error):
    """The board answered, refusing the command with a status (for example
    "Set fan error: device busy.")."""


class NotFound(Error):
    """No TQ-735 answered the open. ``reasons`` maps each named port to why
    it gave no board, in the words of the ``tq735`` client; ``text`` is the
    library's text of the last identity query ('' if none ran)."""

    def __init__(self, message: str, text: str, reasons: dict[str, str]) -> None:
        super().__init__(text)
        self.args = (message,)
        self.message = message
        self.reasons = reasons

    def __str__(self) -> str:
        return self.message


class ThresholdError(Error, ValueError):
    """A setting refused before anything was sent, as the client refuses it."""


class ThresholdTypeError(ThresholdError, TypeError):
    """A threshold that is not an int (a bool, a float, a string): refused
    before anything is sent, not rounded or read as a number."""


class Outputs(enum.IntFlag):
    """The output bits: OUT1 to OUT6 switch the loads, ENABLE lets them on."""

    NONE = 0
    OUT1 = 0x01
    OUT2 = 0x02
    OUT3 = 0x04
    OUT4 = 0x08
    OUT5 = 0x10
    OUT6 = 0x20
    ENABLE = 0x40

    # By name on every Python: since 3.11 an IntFlag prints as its number.
    # A bit without a name (bit 7) shows as a number after the names.
    def __str__(self) -> str:
        if not self:
            return "Outputs.NONE"
        named = [member for member in type(self).__members__.values() if member and member in self]
        parts = [str(member.name) for member in named]
        unnamed = int(self) & ~sum(int(member) for member in named)
        if unnamed:
            parts.append(hex(unnamed))
        return "Outputs." + "|".join(parts)

    def __format__(self, spec: str) -> str:
        return str(self) if not spec else int.__format__(self, spec)


@dataclass(frozen=True)
class Switch:
    """The fan or the alarm: whether it is on, and its thresholds in whole
    degrees Celsius (on at or above ``t_on``, off at or below ``t_off``)."""

    on: bool
    t_on: int
    t_off: int


class Temperatures(NamedTuple):
    """One GetTemp reply: TH1 to TH4 in whole degrees Celsius (0 to 255) and
    the state bits (bit 0 the fan, bit 1 the alarm). A tuple, so it unpacks:
    ``th1, th2, th3, th4, state = board.temperatures()``."""

    th1: int
    th2: int
    th3: int
    th4: int
    state: int

    @property
    def fan_on(self) -> bool:
        return bool(self.state & 0x01)

    @property
    def alarm_on(self) -> bool:
        return bool(self.state & 0x02)


@dataclass(frozen=True)
class State:
    """The board's whole state, from GetTemp, GetFan, GetAlarm and GetOuts
    read in a row; never a part of it."""

    th1: int
    th2: int
    th3: int
    th4: int
    fan: Switch
    alarm: Switch
    outputs: Outputs


def _last_error() -> str:
    """The library's last-error text, copied; call under the lock."""
    text = ctypes.c_char_p()
    _library.load().TQ735_GetLastError(ctypes.byref(text))
    value = text.value
    return value.decode("utf-8", "backslashreplace") if value is not None else ""


def _failure(text: str) -> Error:
    if not text:
        return Error(_NO_TEXT)
    if text.startswith(_IO_ERROR):
        return LineError(text)
    return StatusError(text)


def _check(ok: int) -> None:
    """Raises the error of a failed call; call under the lock."""
    if not ok:
        raise _failure(_last_error())


def _is_int(value: object) -> bool:
    # bool is an int to Python, never a setting to the board.
    return isinstance(value, int) and not isinstance(value, bool)


def _threshold(value: int) -> int:
    if not _is_int(value):
        raise ThresholdTypeError(
            f"{value!r} is not a whole number of degrees from 0 to 255: "
            f"an int is expected, not {type(value).__name__}")
    if not 0 <= value <= 0xFF:
        raise ThresholdError(f"'{value}' is not a whole number of degrees from 0 to 255")
    return value


def _threshold_pair(t_on: int, t_off: int) -> tuple[int, int]:
    on, off = _threshold(t_on), _threshold(t_off)
    # A pair that switches off above where it switches on would never
    # switch off; the board refuses it too. (The client's wording.)
    if off > on:
        raise ThresholdError(f"T_OFF ({off}) must not be above T_ON ({on})")
    return on, off


def library_path() -> str:
    """Where libTQ735usb is loaded from; loads it if it is not yet."""
    with _lock:
        _library.load()
        return _library.loaded_path()


@contextmanager
def _ports_chosen(ports: Optional[Sequence[str]]) -> Iterator[tuple[list[str], bool]]:
    """Chooses the ports as the client's --port does (only those, no USB
    converter) for the open, and gives back the ports that discovery will try
    and whether it tries USB converters. libftd2xx holds the choice, so the
    environment is never written; after the open the settings hold again."""
    if ports is None:
        yield (_ports.named_ports(), _ports.usb_tried())
        return
    _ports.choose_only(ports)
    try:
        yield (list(ports), False)
    finally:
        _ports.choose_from_settings()


def open(port: Union[str, os.PathLike[str], Sequence[Union[str, os.PathLike[str]]], None] = None
         ) -> "Board":
    """Opens the process's one board and returns it as a ``Board``.

    With no port, discovery runs as the library's does: the USB converters
    (unless ``D2XX_USB=off``) and the ports in ``D2XX_PORTS``. Given a serial
    port, a tq735-sim pty or a network port (``rfc2217://HOST:PORT``,
    ``tcp://HOST:PORT``), or a list of them, only those are tried, as the
    client's ``--port`` does. Raises ``NotFound`` when no TQ-735 answers,
    and ``Error`` when this process has a board open already.
    """
    global _open_board
    if port is None:
        paths: Optional[list[str]] = None
    elif isinstance(port, (str, os.PathLike)):
        paths = [os.fspath(port)]
    else:
        paths = [os.fspath(each) for each in port]
    if paths is not None:
        for path in paths:
            # A network port (SCHEME://HOST:PORT) keeps its colons; libftd2xx
            # says what is wrong with a malformed one.
            if not path or (":" in path and "://" not in path):
                raise ValueError(f"'{path}' cannot be named as a port (empty, or holds ':')")
    with _lock:
        if _open_board is not None:
            raise Error("a board is open in this process already (one board per process): "
                        "close it first")
        library = _library.load()
        # The library leaves its last-error text as it was when no identity
        # query ran. A command with no board open sends nothing and leaves
        # "IO error: device not ready.", which no identity query leaves, so
        # a text of an earlier call is never reported as this open's.
        library.TQ735_GetOuts(ctypes.byref(ctypes.c_int32()))
        with _ports_chosen(paths) as (tried, usb_tried):
            opened = library.TQ735_OpenDevice()
            error = "" if opened else _last_error()
        if error == _NOT_READY:
            error = ""
        if not opened:
            reasons = {path: _ports.port_problem(path) for path in tried}
            message = _ports.not_found_message(error, tried, usb_tried, list(reasons.values()))
            raise NotFound(message, error, reasons)
        board = Board(_token=_OPENED)
        _open_board = board
        return board


_OPENED = object()


class Board:
    """The process's open board (see the package's docstring: one per
    process). Get it from ``tq735.open()``; use it as a context manager or
    call ``close()``. All methods are safe to call from several threads."""

    def __init__(self, *, _token: object = None) -> None:
        if _token is not _OPENED:
            raise TypeError("a Board comes from tq735.open()")
        self._closed = False
        # The reading functions' outputs, kept for the board's life: they are
        # used under the lock only, and a call allocates nothing for them.
        self._values = [ctypes.c_int32() for _ in range(5)]
        self._refs = [ctypes.byref(value) for value in self._values]
        self._get_temp = _library.load().TQ735_GetTemp

    def __enter__(self) -> "Board":
        return self

    def __exit__(self, kind: Optional[type[BaseException]], value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        self.close()

    def __repr__(self) -> str:
        return f"<tq735.Board {'closed' if self._closed else 'open'}>"

    @property
    def closed(self) -> bool:
        return self._closed

    def close(self) -> None:
        """Closes the board; a second close does nothing."""
        global _open_board
        with _lock:
            if self._closed:
                return
            self._closed = True
            _open_board = None
            _library.load().TQ735_CloseDevice()

    def _library(self) -> ctypes.CDLL:
        """The library for a call; call under the lock."""
        if self._closed:
            raise Error("the board is closed")
        return _library.load()

    @property
    def info(self) -> str:
        """The board's information text, asked for afresh (GetInfo)."""
        with _lock:
            library = self._library()
            text = ctypes.c_char_p()
            ok = library.TQ735_GetInfo(ctypes.byref(text))
            _check(ok)
            value = text.value
            return value.decode("utf-8", "backslashreplace") if value is not None else ""

    def _read(self, name: str, count: int) -> list[int]:
        """The values of reading function NAME, which has COUNT outputs;
        call under the lock."""
        if not getattr(self._library(), name)(*self._refs[:count]):
            raise _failure(_last_error())
        # The library hands each value out zero-extended from one byte.
        return [value.value & 0xFF for value in self._values[:count]]

    def temperatures(self) -> Temperatures:
        """TH1 to TH4 with the fan's and the alarm's state bits (GetTemp)."""
        # A bench's most frequent call, kept short: the Python that runs
        # after the reply meets caches that went cold while the line worked.
        with _lock:
            if self._closed:
                raise Error("the board is closed")
            if not self._get_temp(*self._refs):
                raise _failure(_last_error())
            # The library hands each value out zero-extended from one byte.
            th1, th2, th3, th4, state = self._values
            return Temperatures(th1.value & 0xFF, th2.value & 0xFF, th3.value & 0xFF,
                                th4.value & 0xFF, state.value & 0xFF)

    def fan(self) -> tuple[int, int]:
        """The fan's (T_ON, T_OFF) (GetFan)."""
        with _lock:
            t_on, t_off = self._read("TQ735_GetFan", 2)
            return t_on, t_off

    def alarm(self) -> tuple[int, int]:
        """The alarm's (T_ON, T_OFF) (GetAlarm)."""
        with _lock:
            t_on, t_off = self._read("TQ735_GetAlarm", 2)
            return t_on, t_off

    def outputs(self) -> Outputs:
        """The output bits (GetOuts)."""
        with _lock:
            return Outputs(self._read("TQ735_GetOuts", 1)[0])

    def read(self) -> State:
        """The whole state: GetTemp, GetFan, GetAlarm and GetOuts in a row,
        with no other thread's request between them. Raises on the first
        that fails; a part of a state is never returned."""
        with _lock:
            temperatures = self.temperatures()
            fan = self.fan()
            alarm = self.alarm()
            outputs = self.outputs()
        return State(temperatures.th1, temperatures.th2, temperatures.th3, temperatures.th4,
                     Switch(temperatures.fan_on, *fan), Switch(temperatures.alarm_on, *alarm),
                     outputs)

    def set_outputs(self, outputs: Union[Outputs, int]) -> None:
        """Writes the output bits (SetOuts): 0 to 255, bit 7 passed through;
        any other number is refused with ValueError, and anything but an int
        (a bool, a float, a string) with TypeError, before anything is sent."""
        if not _is_int(outputs):
            raise TypeError(f"{outputs!r}: the outputs are an int 0..255 or Outputs, "
                            f"not {type(outputs).__name__}")
        bits = int(outputs)
        if not 0 <= bits <= 0xFF:
            raise ValueError(f"'{outputs}': out of range or not a number; expected a number 0..255")
        with _lock:
            _check(self._library().TQ735_SetOuts(bits))

    def set_fan(self, t_on: int, t_off: int) -> None:
        """Writes the fan's thresholds (SetFan). T_OFF above T_ON is refused
        with ``ThresholdError`` before anything is sent."""
        on, off = _threshold_pair(t_on, t_off)
        with _lock:
            _check(self._library().TQ735_SetFan(on, off))

    def set_alarm(self, t_on: int, t_off: int) -> None:
        """Writes the alarm's thresholds (SetAlarm). T_OFF above T_ON is
        refused with ``ThresholdError`` before anything is sent."""
        on, off = _threshold_pair(t_on, t_off)
        with _lock:
            _check(self._library().TQ735_SetAlarm(on, off))
