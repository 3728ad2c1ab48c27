"""A board served by ser2net with RFC 2217 and as raw TCP, reached by
tq735.open(URL), and the reasons of network ports that give no board."""

from __future__ import annotations

import shutil
import socket
import subprocess
import time
from collections.abc import Iterator
from pathlib import Path

import pytest

import tq735
from tq735.pytest_plugin import SimulatorFactory

SER2NET = shutil.which("ser2net", path="/usr/sbin:/sbin:/usr/bin")


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return int(probe.getsockname()[1])


def accepts(port: int) -> bool:
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


@pytest.fixture(params=["rfc2217", "tcp"])
def served(request: pytest.FixtureRequest, tmp_path: Path,
           tq735_sim: SimulatorFactory) -> Iterator[str]:
    """The URL of a frozen board behind ser2net, with RFC 2217 or raw."""
    if SER2NET is None:
        pytest.fail("ser2net is not installed (scripts/install-deps.sh test)")
    scheme = str(request.param)
    pty = tq735_sim("--time-scale", "0", "--ambient", "28")
    port = free_port()
    config = tmp_path / "ser2net.yaml"
    config.write_text(
        f"connection: &{scheme}\n"
        f"  accepter: {'telnet(rfc2217),' if scheme == 'rfc2217' else ''}tcp,127.0.0.1,{port}\n"
        f"  connector: serialdev,{pty},38400n81,local\n"
        "  options:\n    mdns: false\n    chardelay: false\n")
    server = subprocess.Popen([SER2NET, "-n", "-c", str(config)], stderr=subprocess.DEVNULL)
    try:
        limit = time.monotonic() + 10
        while not accepts(port):
            assert time.monotonic() < limit, "ser2net did not start"
            time.sleep(0.02)
        yield f"{scheme}://127.0.0.1:{port}"
    finally:
        server.terminate()
        server.wait(10)


def test_reads_the_board_through_ser2net(served: str) -> None:
    with tq735.open(served) as board:
        board.set_fan(255, 0)  # 0xFF on the wire
        state = board.read()
    assert (state.th1, state.th2, state.th3, state.th4) != (0, 0, 0, 0)
    assert (state.fan.t_on, state.fan.t_off) == (255, 0)


def test_network_ports_give_the_drivers_reasons() -> None:
    refused = f"tcp://127.0.0.1:{free_port()}"
    malformed = "rfc2217://127.0.0.1"
    with pytest.raises(tq735.NotFound) as found:
        tq735.open([refused, malformed])
    assert found.value.reasons == {
        refused: "connection refused",
        malformed: "not a network address of the form rfc2217://HOST:PORT or tcp://HOST:PORT",
    }


def test_a_silent_server_fails_the_open_once_within_its_bound() -> None:
    # The kernel takes the connection; nothing ever negotiates.
    with socket.socket() as silent:
        silent.bind(("127.0.0.1", 0))
        silent.listen(4)
        url = f"rfc2217://127.0.0.1:{silent.getsockname()[1]}"
        started = time.monotonic()
        with pytest.raises(tq735.NotFound) as found:
            tq735.open(url)
        took = time.monotonic() - started
    assert found.value.reasons == {url: "the server did not answer"}
    # One open of 1 s, not a second one for the reason.
    assert 0.9 < took < 1.6, took
