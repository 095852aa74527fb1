#!/usr/bin/env python3
"""The master server and the update server, run by the commandlet host in a game folder of their
own, answer python3 clients on 127.0.0.1 and quit on their key: typed on a terminal under tmux
(its raw mode takes the key without a return), and written into a pipe on standard input.

A python3 game server announces itself to the master server, answers its challenge with the
python3 validation (tests/tools/master_validation.py) and then finds itself in the TCP list; in
"TextFile" mode the master server writes its file. The update server answers two keys of one
request in order and appends a log line.

    python3 tests/IpDrv/server_commandlets_test.py HOST FIXTURE-FOLDER
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))

import ports  # noqa: E402

import master_validation  # noqa: E402

GAME_KEY = b"Tarvex"
CHALLENGE = re.compile(rb"\\basic\\\\secure\\[1-9B-Zc-{]{6}")


def game_folder(work, host, fixture):
    system = work / "Game" / "System"
    system.mkdir(parents=True)
    shutil.copy2(host, system / "Tarvex")
    for package in ("Core.u", "Engine.u", "IpDrv.u", "TestGame.u"):
        shutil.copy2(Path(fixture) / "Game" / "System" / package, system / package)
    for item in (ROOT / "tests" / "Fixture" / "Host").iterdir():
        shutil.copy2(item, system / item.name)
    return system


def wait_for(condition, seconds, what):
    end = time.time() + seconds
    while time.time() < end:
        if condition():
            return
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


class Server:
    """One commandlet run, its key typed under tmux or written into a pipe."""

    def __init__(self, system, commandlet, ini, terminal):
        self.system, self.terminal = system, terminal
        self.out = system / (commandlet + ".out")
        self.rc = system / (commandlet + ".rc")
        command = ["./Tarvex", "IpDrv." + commandlet, ini]
        if terminal:
            self.tmux = ["tmux", "-L", "tarvex-%d" % os.getpid()]
            shell = "cd '%s' && %s > '%s' 2>&1; echo $? > '%s'" % (system, " ".join(command), self.out, self.rc)
            subprocess.run(self.tmux + ["new-session", "-d", "-s", commandlet, "-x", "160", "-y", "40", shell],
                           check=True)
            self.session = commandlet
        else:
            self.output = open(self.out, "wb")
            self.process = subprocess.Popen(command, cwd=system, stdin=subprocess.PIPE, stdout=self.output,
                                            stderr=subprocess.STDOUT)

    def text(self):
        return self.out.read_bytes().decode("latin-1") if self.out.exists() else ""

    def wait_for_line(self, line, seconds=30):
        wait_for(lambda: line in self.text().splitlines(), seconds, repr(line) + " in\n" + self.text())

    def quit(self, key):
        """Presses the key; the exit code."""
        if self.terminal:
            subprocess.run(self.tmux + ["send-keys", "-t", self.session, key], check=True)
            wait_for(lambda: self.rc.exists() and self.rc.read_text().strip(), 30, "the exit")
            subprocess.run(self.tmux + ["kill-server"], stderr=subprocess.DEVNULL)
            return int(self.rc.read_text())
        self.process.stdin.write(key.encode())
        self.process.stdin.flush()
        code = self.process.wait(30)
        self.output.close()
        return code

    def stop(self):
        if self.terminal:
            subprocess.run(self.tmux + ["kill-server"], stderr=subprocess.DEVNULL)
        elif self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def approve(master_port):
    """A game server that announces its own port, answers the challenge; its socket."""
    game = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    game.bind(("127.0.0.1", 0))
    game.settimeout(5)
    port = game.getsockname()[1]
    game.sendto(b"\\heartbeat\\%d\\" % port, ("127.0.0.1", master_port))
    challenge = game.recv(2048)
    assert CHALLENGE.fullmatch(challenge), challenge
    answer = master_validation.answer(GAME_KEY, challenge[-6:].decode("latin-1"))
    game.sendto(b"\\validate\\" + answer.encode() + b"\\", ("127.0.0.1", master_port))
    return game


def read_until_closed(client):
    data = b""
    while True:
        piece = client.recv(4096)
        if not piece:
            return data
        data += piece


def master_lists_its_server(system, terminal):
    # Port 0: the sockets take ports of the system's choice, which the server's lines name.
    (system / "MasterServer.ini").write_text(
        "[MasterServer]\r\nGameName=TestGame\r\nOperationMode=TCPLink\r\nListenPort=0\r\n"
        "[TCPLink]\r\nTCPPort=0\r\n")
    server = Server(system, "MasterServerCommandlet", "MasterServer.ini", terminal)
    try:
        server.wait_for_line("!! Listening for and servicing messages.")
        udp, tcp = ports.bound_port(server.text(), "UDP"), ports.bound_port(server.text(), "TCP")
        assert udp and tcp, server.text()
        assert "   Listening on TCP socket." in server.text().splitlines(), server.text()
        game = approve(udp)
        port = game.getsockname()[1]
        expected = b"\\ip\\127.0.0.1:%d\\final\\" % port
        listed = b""
        for _ in range(20):  # the answer is read within a round of the loop (a second)
            with socket.create_connection(("127.0.0.1", tcp), timeout=5) as client:
                assert client.recv(64) == b"\\basic\\\\secure\\tarvex"
                client.sendall(b"\\list\\")
                listed = read_until_closed(client)
            if listed == expected:
                break
            time.sleep(0.25)
        assert listed == expected, listed
        game.close()
        assert server.quit("q") == 0, server.text()
    finally:
        server.stop()
    lines = server.text().splitlines()
    for line in ("!! Cleaning up and exiting.", "!! Session statistics."):
        assert line in lines, server.text()
    assert any(re.fullmatch(r"   Messages Serviced: \d+", line) for line in lines), server.text()


def master_writes_its_file(system):
    listing = system / "Servers.txt"
    (system / "TextMaster.ini").write_text(
        "[MasterServer]\r\nOperationMode=TextFile\r\nListenPort=0\r\n[TextFile]\r\nOutputFile=Servers.txt\r\n")
    server = Server(system, "MasterServerCommandlet", "TextMaster.ini", False)
    try:
        server.wait_for_line("!! Listening for and servicing messages.")
        udp = ports.bound_port(server.text(), "UDP")
        assert udp, server.text()
        game = approve(udp)
        port = game.getsockname()[1]
        expected = "127.0.0.1:%d %d %d\r\n" % (port, port, port + 1)
        wait_for(lambda: listing.exists() and listing.read_bytes().decode("latin-1") == expected, 30, "the text file")
        game.close()
        assert server.quit("Q") == 0, server.text()
    finally:
        server.stop()


def update_server_answers(system, terminal):
    log = system / "Update.log"
    (system / "UpdateServer.ini").write_text(
        "[UpdateServer]\r\nPort=0\r\nLogFile=Update.log\r\n[KeyResponsePairs]\r\nNumPairs=2\r\n"
        "Key(0)=Version\r\nResponse(0)=338\r\nKey(1)=Motd\r\nResponse(1)=Welcome\r\n")
    server = Server(system, "UpdateServerCommandlet", "", terminal)
    try:
        server.wait_for_line("Status: Listening for and servicing messages.")
        port = ports.bound_port(server.text(), "UDP")
        assert port, server.text()
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as client:
            client.bind(("127.0.0.1", 0))
            client.settimeout(5)
            client.sendto(b"\\MOTD\\unknown\\version\\", ("127.0.0.1", port))
            assert [client.recv(2048), client.recv(2048)] == [b"Welcome", b"338"]
            client.sendto(b"\\log\\hello\rthere\\", ("127.0.0.1", port))
            line = re.compile(r"\d\d/\d\d/\d\d \d\d:\d\d:\d\d\|127\.0\.0\.1\|hello there\r\n")
            wait_for(lambda: log.exists() and line.search(log.read_bytes().decode("latin-1")), 10, "the log line")
        assert server.quit("q") == 0, server.text()
    finally:
        server.stop()
    lines = server.text().splitlines()
    for expected in ("Init: Config File: UpdateServer.ini", "Status: Cleaning up and exiting.", "Session statistics.",
                     "  Messages Serviced: 2", "  Bytes Sent:        10"):
        assert expected in lines, (expected, server.text())
    log.unlink()


def main(host, fixture):
    if not shutil.which("tmux"):
        sys.exit("tmux is missing: install the Debian package tmux (scripts/setup installs it)")
    with tempfile.TemporaryDirectory() as folder:
        system = game_folder(Path(folder), host, fixture)
        for terminal in (True, False):
            master_lists_its_server(system, terminal)
            update_server_answers(system, terminal)
        master_writes_its_file(system)
    print("server commandlets: all checks passed")


if __name__ == "__main__":
    main(*sys.argv[1:3])
