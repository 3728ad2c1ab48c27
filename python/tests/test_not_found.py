"""tq735.NotFound gives each port's reason as the client prints it."""

from __future__ import annotations

import fcntl
import os
import subprocess
from pathlib import Path

import pytest

import tq735
from tq735.pytest_plugin import SimulatorFactory


def client_reasons(client: str, ports: list[str]) -> dict[str, str]:
    """The reasons `tq735 --port P... read` prints, port by port."""
    command = [client]
    for port in ports:
        command += ["--port", port]
    run = subprocess.run(command + ["read"], capture_output=True, text=True, check=False)
    assert run.returncode != 0
    reasons = {}
    for line in run.stderr.splitlines()[1:]:
        path, reason = line.removeprefix("tq735:   ").rsplit(": ", 1)
        reasons[path] = reason
    return reasons


@pytest.fixture
def ports(tmp_path: Path, tq735_sim: SimulatorFactory) -> dict[str, str]:
    """One port for each reason, with the reason expected."""
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    plain = tmp_path / "plain"
    plain.write_text("")
    return {
        str(tmp_path / "none"): "does not exist",
        str(tmp_path / "none" / "below"): "does not exist",
        str(plain): "not a terminal",
        str(fifo): "not a terminal",
        tq735_sim("--silent", "1"): "opened, but no TQ-735 answered",
        tq735_sim("--info", "ACME 9000"): "opened, but no TQ-735 answered",
    }


def test_each_port_with_its_reason(ports: dict[str, str]) -> None:
    with pytest.raises(tq735.NotFound) as found:
        tq735.open(list(ports))
    assert found.value.reasons == ports
    message = str(found.value)
    assert message.splitlines()[0].startswith("no TQ-735 board found on the ports named")
    for path, reason in ports.items():
        assert f"\n  {path}: {reason}" in message
    assert isinstance(found.value, tq735.Error)


def test_the_reasons_are_the_clients(ports: dict[str, str], client: str) -> None:
    with pytest.raises(tq735.NotFound) as found:
        tq735.open(list(ports))
    assert found.value.reasons == client_reasons(client, list(ports))
    # The first line too: where it looked and the library's text.
    run = subprocess.run([client, *sum((["--port", p] for p in ports), [])] + ["read"],
                         capture_output=True, text=True, check=False)
    assert str(found.value).splitlines()[0] == run.stderr.splitlines()[0].removeprefix("tq735: ")


def test_a_port_held_by_another_process_is_busy(tq735_sim: SimulatorFactory, client: str) -> None:
    port = tq735_sim()
    fd = os.open(port, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX)
        with pytest.raises(tq735.NotFound) as found:
            tq735.open(port)
        assert found.value.reasons == {port: "busy (held by another process)"}
        assert client_reasons(client, [port]) == found.value.reasons
    finally:
        os.close(fd)
    with tq735.open(port):
        pass


@pytest.mark.skipif(os.geteuid() == 0, reason="root opens every file")
def test_a_port_without_permission(tmp_path: Path) -> None:
    locked = tmp_path / "locked"
    locked.write_text("")
    locked.chmod(0)
    with pytest.raises(tq735.NotFound) as found:
        tq735.open(str(locked))
    assert found.value.reasons == {str(locked): "permission denied"}


def test_the_library_text_of_the_last_query(tq735_sim: SimulatorFactory) -> None:
    with pytest.raises(tq735.NotFound) as found:
        tq735.open(tq735_sim("--silent", "1"))
    assert found.value.text == "IO error: device not responding."
    assert ": IO error: device not responding." in str(found.value).splitlines()[0]


def test_no_query_leaves_no_text_of_an_earlier_call(tq735_sim: SimulatorFactory,
                                                    tmp_path: Path) -> None:
    with pytest.raises(tq735.NotFound):
        tq735.open(tq735_sim("--silent", "1"))
    with pytest.raises(tq735.NotFound) as found:
        tq735.open(str(tmp_path / "none"))
    assert found.value.text == ""
    assert str(found.value) == (f"no TQ-735 board found on the ports named\n"
                                f"  {tmp_path / 'none'}: does not exist")


def test_unprintable_paths_are_shown_as_the_client_shows_them(tmp_path: Path) -> None:
    odd = str(tmp_path / "a\\b\tc")
    with pytest.raises(tq735.NotFound) as found:
        tq735.open(odd)
    assert "a\\x5Cb\\x09c: does not exist" in str(found.value)


def test_no_named_port_gives_the_hint(monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("D2XX_USB", "off")
    monkeypatch.setenv("D2XX_PORTS", "")
    with pytest.raises(tq735.NotFound) as found:
        tq735.open()
    assert found.value.reasons == {}
    assert "use tq735.open(PATH) or set D2XX_PORTS=PATH[:PATH...]" in str(found.value)


@pytest.mark.parametrize("port", ["", "a:b"])
def test_a_port_that_cannot_be_named(port: str) -> None:
    with pytest.raises(ValueError):
        tq735.open(port)
