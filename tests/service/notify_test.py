#!/usr/bin/python3
"""The bridge's unit command line, run as systemd would run it: a notify
socket of the test stands in for the manager and must hear READY=1, then
WATCHDOG=1 while the polls go on, none while they stall, and STOPPING=1.

usage: notify_test.py UNIT_FILE TQ735_SIM [EMULATOR...]
"""
import fcntl
import os
import re
import shlex
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

WATCHDOG_S = 2.0
F_SETPIPE_SZ = 1031


def fail(why):
    print("FAIL: " + why, file=sys.stderr)
    sys.exit(1)


def exec_start(unit_file, instance, config_dir):
    """ExecStart= of the unit, its instance and its /etc/tq735 put in place."""
    with open(unit_file, encoding="utf-8") as unit:
        lines = [line for line in unit if line.startswith("ExecStart=")]
    if len(lines) != 1:
        fail("the unit has %d ExecStart= lines" % len(lines))
    words = shlex.split(lines[0][len("ExecStart="):])
    return [w.replace("%i", instance).replace("/etc/tq735", config_dir) for w in words]


class Manager:
    """The notify socket: every datagram, with when it came."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.sock.bind(path)
        self.sock.settimeout(0.1)
        self.messages = []
        self.lock = threading.Lock()
        self.running = True
        self.thread = threading.Thread(target=self.listen, daemon=True)
        self.thread.start()

    def listen(self):
        while self.running:
            try:
                data = self.sock.recv(4096)
            except socket.timeout:
                continue
            with self.lock:
                for line in data.decode().splitlines():
                    self.messages.append((time.monotonic(), line))

    def since(self, start, what):
        with self.lock:
            return [t for t, line in self.messages if t >= start and line == what]

    def wait_for(self, what, limit_s):
        deadline = time.monotonic() + limit_s
        while time.monotonic() < deadline:
            if self.since(0, what):
                return True
            time.sleep(0.05)
        return False


class Reader:
    """Drains the bridge's stdout while told to; stops to stall the polls."""

    def __init__(self, stream):
        self.stream = stream
        self.draining = threading.Event()
        self.draining.set()
        threading.Thread(target=self.drain, daemon=True).start()

    def drain(self):
        while True:
            self.draining.wait()
            if not os.read(self.stream, 65536):
                return


def main():
    unit_file, simulator = sys.argv[1], sys.argv[2]
    emulator = sys.argv[3:]
    with tempfile.TemporaryDirectory() as work:
        link = os.path.join(work, "board")
        sim = subprocess.Popen(emulator + [simulator, "--link", link], stdout=subprocess.DEVNULL)
        try:
            for _ in range(100):
                if os.path.exists(link):
                    break
                time.sleep(0.05)
            else:
                fail("tq735-sim did not make its link")
            run(unit_file, emulator, work, link, sim)
        finally:
            if sim.poll() is None:
                sim.kill()
                sim.wait()
    print("notify ok")


def run(unit_file, emulator, work, link, sim):
    config_dir = os.path.join(work, "etc")
    os.mkdir(config_dir)
    with open(os.path.join(config_dir, "bench1.conf"), "w", encoding="utf-8") as config:
        config.write("port = %s\ninterval = 0.02\nreconnect = true\n" % link)
    argv = exec_start(unit_file, "bench1", config_dir)
    if not os.access(argv[0], os.X_OK):
        fail("the unit's program %s is not there" % argv[0])

    manager = Manager(os.path.join(work, "notify"))
    warns_of_a_long_interval(argv, emulator, work)
    stderr_path = os.path.join(work, "stderr")
    stderr = open(stderr_path, "wb")
    status = os.fstat(stderr.fileno())
    env = dict(os.environ)
    env.pop("WATCHDOG_PID", None)
    env.update(NOTIFY_SOCKET=os.path.join(work, "notify"),
               WATCHDOG_USEC=str(int(WATCHDOG_S * 1e6)),
               JOURNAL_STREAM="%d:%d" % (status.st_dev, status.st_ino))
    out_read, out_write = os.pipe()
    # A small pipe fills within a few polls once nobody reads it.
    fcntl.fcntl(out_write, F_SETPIPE_SZ, 4096)
    bridge = subprocess.Popen(emulator + argv, stdout=out_write, stderr=stderr, env=env)
    os.close(out_write)
    reader = Reader(out_read)
    try:
        check(manager, reader, bridge, sim, link, stderr_path)
    finally:
        if bridge.poll() is None:
            bridge.kill()
            bridge.wait()
        manager.running = False


def warns_of_a_long_interval(argv, emulator, work):
    """Polls as far apart as the watchdog's period would let it fire: said at
    the start. The command line's interval wins over the file's."""
    env = dict(os.environ, NOTIFY_SOCKET=os.path.join(work, "notify"),
               WATCHDOG_USEC=str(int(WATCHDOG_S * 1e6)))
    env.pop("WATCHDOG_PID", None)
    run = subprocess.run(emulator + argv + ["--interval", str(WATCHDOG_S), "--count", "1"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, timeout=30,
                         check=False)
    text = run.stderr.decode()
    if run.returncode != 0 or "make WatchdogSec= more than twice the interval" not in text:
        fail("no warning of polls %s s apart (exit %d): %s" % (WATCHDOG_S, run.returncode, text))


def check(manager, reader, bridge, sim, link, stderr_path):
    if not manager.wait_for("READY=1", 20):
        fail("no READY=1; stderr: " + open(stderr_path).read())

    start = time.monotonic()
    time.sleep(3 * WATCHDOG_S)
    pings = manager.since(start, "WATCHDOG=1")
    # At least one in every half period, and not one per poll either.
    if len(pings) < 5:
        fail("%d WATCHDOG=1 in %.0f s of polling" % (len(pings), 3 * WATCHDOG_S))
    if len(pings) > 3 * WATCHDOG_S / 0.02 / 2:
        fail("%d WATCHDOG=1 in %.0f s: one a poll" % (len(pings), 3 * WATCHDOG_S))

    # The polls stall on a write nobody takes: the manager hears nothing.
    reader.draining.clear()
    time.sleep(WATCHDOG_S)
    stalled = time.monotonic()
    time.sleep(2 * WATCHDOG_S)
    if bridge.poll() is not None:
        fail("the bridge ended while stalled")
    if manager.since(stalled, "WATCHDOG=1"):
        fail("WATCHDOG=1 while the polls stalled")

    reader.draining.set()
    resumed = time.monotonic()
    time.sleep(WATCHDOG_S)
    if not manager.since(resumed, "WATCHDOG=1"):
        fail("no WATCHDOG=1 once the polls went on")

    # The board goes away: the journal stamps the message, so tq735 does not.
    # Its link goes with it: left behind, it would lead the reopening bridge
    # to whatever pty takes the dead one's number, another test's board too.
    sim.kill()
    sim.wait()
    os.unlink(link)
    deadline = time.monotonic() + 20
    while "lost the board" not in open(stderr_path).read() and time.monotonic() < deadline:
        time.sleep(0.1)
    text = open(stderr_path).read()
    lost = [line for line in text.splitlines() if "lost the board" in line]
    if not lost:
        fail("no word of the lost board; stderr: " + text)
    if not lost[0].startswith("tq735: lost the board: ") or re.search(r"\d\d:\d\d:\d\d", lost[0]):
        fail("the journal's message has a timestamp of its own: " + lost[0])
    reopening = time.monotonic()
    time.sleep(WATCHDOG_S)
    if not manager.since(reopening, "WATCHDOG=1"):
        fail("no WATCHDOG=1 while reopening the board")

    bridge.send_signal(signal.SIGTERM)
    if bridge.wait(20) != 0:
        fail("exit status %d after SIGTERM" % bridge.returncode)
    if not manager.wait_for("STOPPING=1", 2):
        fail("no STOPPING=1")


if __name__ == "__main__":
    main()
