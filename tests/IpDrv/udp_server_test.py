#!/usr/bin/env python3
"""A server over UDP on 127.0.0.1 answers the first login lines of real clients, and neither
they nor garbage make a connection: a greeting is answered and forgotten until a login answers
its challenge.

The test host runs `SERVER TestMap -SERVER -PORT=0` (a dedicated server on a port of the system's
choice, which it names) in a game folder of its own whose ini
names IpDrv.TcpNetDriver as the network device. Two python3 clients, written on packet.py,
greet it on control channel 0: one with the server's version gets CHALLENGE, one with an older
version UPGRADE. A third sender fires garbage first. The server then gets one SIGINT and must
end in order, its socket shut down.

    python3 tests/IpDrv/udp_server_test.py HOST FIXTURE-FOLDER
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))

import ports  # noqa: E402

import packet  # noqa: E402

MAX_PACKET = 512
DRIVER_SETTINGS = (
    "[IpDrv.TcpNetDriver]\r\nConnectionTimeout=15.0\r\nInitialConnectTimeout=30.0\r\nKeepAliveTime=0.2\r\n"
    "RelevantTimeout=5.0\r\nSpawnPrioritySeconds=1.0\r\nServerTravelPause=4.0\r\nMaxClientRate=25000\r\n"
    "NetServerMaxTickRate=20\r\nLanServerMaxTickRate=35\r\nAllowDownloads=True\r\n"
)


def game_folder(work, host, fixture):
    game = work / "Game"
    system = game / "System"
    for folder in ("System", "Maps", "Logs", "Save"):
        (game / folder).mkdir(parents=True)
    shutil.copy2(host, system / "Tarvex")
    for package in ("Core.u", "Engine.u", "IpDrv.u", "TestGame.u"):
        shutil.copy2(Path(fixture) / "Game" / "System" / package, system / package)
    for item in (ROOT / "tests" / "Fixture" / "Host").iterdir():
        shutil.copy2(item, system / item.name)
    for item in (Path(fixture) / "Game" / "Maps").glob("*.vxm"):
        shutil.copy2(item, game / "Maps" / item.name)
    (system / "Installed.sha1").write_text("disc-v1.0\n")
    ini = system / "Default.ini"
    text = ini.read_bytes().decode("latin-1")
    newline = "\r\n" if "\r\n" in text else "\n"
    text = text.replace("[Engine.Engine]" + newline, "[Engine.Engine]" + newline + "NetworkDevice=IpDrv.TcpNetDriver" + newline)
    ini.write_bytes((text + newline + DRIVER_SETTINGS.replace("\r\n", newline)).encode("latin-1"))
    return game


def line_bits(text):
    data = text.encode("latin-1") + b"\0"
    return (bytes([len(data)]) + data).hex()


def greeting(text, number=0):
    bunch = {"open": 1, "reliable": 1, "ch": 0, "seq": 1, "type": 1, "data": line_bits(text)}
    return packet.encode({"number": number, "items": [["bunch", bunch]]}, MAX_PACKET)


def lines_of(datagram):
    """The text lines of control channel 0 in one of the server's datagrams."""
    decoded = packet.decode(datagram, MAX_PACKET)
    found = []
    for kind, item in decoded["items"]:
        if kind != "bunch" or item["ch"] != 0 or not item["data"]:
            continue
        data = bytes.fromhex(item["data"])
        count = data[0] & 0x3F
        found.append(data[1:count].decode("latin-1"))
    return found


class Client:
    def __init__(self, port, text):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.settimeout(0.2)
        self.port, self.text, self.lines = port, text, []

    def talk(self, seconds):
        """Greets (again every half second, as the channel resends) until a line comes back."""
        end = time.time() + seconds
        number = 0
        while time.time() < end and not self.lines:
            self.sock.sendto(greeting(self.text, number), ("127.0.0.1", self.port))
            number += 1
            stop = time.time() + 0.5
            while time.time() < stop and not self.lines:
                try:
                    self.lines += lines_of(self.sock.recv(2048))
                except socket.timeout:
                    pass
        return self.lines


def garbage(port):
    datagrams = [
        b"",
        b"\x17\x00",
        b"\x01",
        packet.encode({"number": 0, "items": [["bunch", {"open": 1, "reliable": 1, "ch": 0, "seq": 1, "type": 1}]],
                       "cut": 20}, MAX_PACKET),
        packet.encode({"number": 0, "items": [["bunch", {"open": 1, "reliable": 1, "ch": 0, "seq": 1, "type": 6}]]},
                      MAX_PACKET),
        packet.encode({"number": 0, "items": [["bunch", {"reliable": 1, "ch": 3, "seq": 1, "type": 2,
                                                         "data": line_bits("LOGIN")}]]}, MAX_PACKET),
        bytes([0x5A]) * 600,
    ]
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
        for data in datagrams:
            sender.sendto(data, ("127.0.0.1", port))


def main():
    host, fixture = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoUdpServer-") as folder:
        game = game_folder(Path(folder), host, fixture)
        env = dict(os.environ, SDL_VIDEO_DRIVER="dummy")
        env.pop("DISPLAY", None)
        server = subprocess.Popen([str(game / "System" / "Tarvex"), "SERVER", "TestMap", "-SERVER", ports.ANY_PORT],
                                  cwd=game / "System", env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  text=True, errors="replace")
        output = []
        listening = threading.Event()
        port = None

        def read():
            nonlocal port
            for text in server.stdout:
                output.append(text.rstrip("\n"))
                if port is None and ports.listening_port(text) is not None:
                    port = ports.listening_port(text)
                    listening.set()

        reader = threading.Thread(target=read)
        reader.start()
        try:
            if not listening.wait(120):
                failures.append("the server never said it listens")
            else:
                garbage(port)
                current = Client(port, "HELLO REVISION=0 MINVER=338 VER=338").talk(20)
                old = Client(port, "HELLO REVISION=0 MINVER=337 VER=337").talk(20)
                if not any(re.fullmatch(r"CHALLENGE VER=338 CHALLENGE=-?\d+", line) for line in current):
                    failures.append("the current client got %r" % current)
                if "UPGRADE MINVER=338 VER=338" not in old:
                    failures.append("the old client got %r" % old)
        finally:
            server.send_signal(signal.SIGINT)
            try:
                code = server.wait(60)
            except subprocess.TimeoutExpired:
                server.kill()
                code = "killed"
            reader.join()
        # The console echo ends at shutdown; the log file holds the lines after it.
        log_file = game / "System" / "Tarvex.log"
        log = log_file.read_text(errors="replace") if log_file.exists() else "\n".join(output)
        if code != 0:
            failures.append("exit code %s" % code)
        expected = [r"WinSock: version \d+\.\d+ \(\d+\.\d+\), MaxSocks=\d+, MaxUdp=\d+",
                    r"WinSock: Socket queue \d+ / \d+", r"WinSock: I am \S+ \(\d+\.\d+\.\d+\.\d+\)",
                    r"TcpNetDriver on port %s" % port, r"WinSock shut down"]
        for pattern in expected:
            if not re.search(pattern, log):
                failures.append("no line like %r" % pattern)
        opened = re.findall(r"Open \S+ .* 127\.0\.0\.1:\d+", log)
        if opened:
            failures.append("%i connections opened for greetings: %r" % (len(opened), opened))
        if not re.search(r"^DevNet: .*Answered \d+ greetings, the last from 127\.0\.0\.1", log, re.MULTILINE):
            failures.append("no report of the answered greetings")
        if failures:
            print(log[-6000:])
            for failure in failures:
                print("FAILED:", failure)
            return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
