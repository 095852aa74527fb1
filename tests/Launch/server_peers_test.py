#!/usr/bin/env python3
"""The program as a dedicated server on 127.0.0.1 against peers that do what a server operator
cannot prevent: one case a run.

    server_peers_test.py TARVEX FIXTURE CASE

login  Scripted peers (tests/tools/game_peer.py) log in to `SampleMap -server`: one whose URL
       holds escape sequences, CR/LF and a forged log line, and joins; one that sends JOIN after
       HELLO and before LOGIN. The server's standard output and Tarvex.log hold no control
       character but their line ends, no forged line, and the peer's text escaped as "\\x1b";
       the early JOIN finds no connection (a greeting makes none) and draws no reply, and the
       LOGIN after it is not welcomed: the server takes the JOIN first.
port   A second server on the port of a running one fails as a server on a port that another
       program holds does: exit 1 with the binding error, the first server serving on. A refused
       start is no crash: it leaves no Running.ini, and one in the running server's own folder
       leaves that server's marker in place.
flood  While the real client of a second game folder logs in, one HELLO is sent from an address
       that never answers, and HELLOs from many ports of 127.0.0.2; once the client has joined,
       HELLOs from many addresses. The silent sender and each flooding one get a few datagrams
       and (past the first reply) no more bytes than they sent; the client joins under the name it asked for and its mover keeps moving to
       the end of its run. Each greeting is answered and forgotten: none opens a connection, and
       the answers are counted in the server's report, one line a second at most.
"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "IpDrv"))
sys.path.insert(0, str(ROOT / "tests" / "Launch"))

import game_peer  # noqa: E402
import ports  # noqa: E402
from server_client_test import PLAYER_CLASS, check_mover, game_folder  # noqa: E402
from udp_login_test import expect_lines, finish, log_of, report, start  # noqa: E402

HOSTILE_NAME = "\x1b]0;owned\x07\x1b[2J\r\nLog: forged line"
ESCAPED_NAME = r"\x1b]0;owned\x07\x1b[2J\x0d\x0aLog: forged line"
# A few datagrams for a peer that never answered its challenge: the first reply and resends.
MAX_DATAGRAMS_BEFORE_LOGIN = 4
FLOOD_PORTS = 200
FLOOD_ADDRESSES = ["127.0.0.%i" % host for host in range(3, 43)]
FLOOD_PORTS_PER_ADDRESS = 8
SILENT_SECONDS = 4.0
SERVER_FRAMES = {"login": 300, "port": 240, "flood": 750}
CLIENT_FRAMES = 540


class Server:
    """The program serving SampleMap on a port of the system's choice, its standard output (and
    error) read line by line as bytes: a text reader would turn a lone CR into a line end. Its
    port is known once it listens."""

    def __init__(self, game, frames):
        env = dict(os.environ, SDL_VIDEO_DRIVER="dummy")
        env.pop("DISPLAY", None)
        self.port = None
        self.process = subprocess.Popen(
            [str(game / "System" / "Tarvex"), "SampleMap", "-server", ports.ANY_PORT,
             "-HARNESSFRAMES=%i" % frames, "-HARNESSSTATE=..\\Logs\\server.txt", "-HARNESS", "-HARNESSREALTIME"],
            cwd=game / "System", env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.output = []
        self.listening = threading.Event()
        self.reader = threading.Thread(target=self.read)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            self.output.append(line)
            if self.port is None and ports.listening_port(line.decode("latin-1")) is not None:
                self.port = ports.listening_port(line.decode("latin-1"))
                self.listening.set()

    def wait_for(self, text, seconds):
        end = time.time() + seconds
        while time.time() < end:
            if any(text in line for line in self.output):
                return True
            time.sleep(0.1)
        return False

    def finish(self, name, failures):
        try:
            self.process.wait(timeout=120)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            failures.append("the %s did not end" % name)
        self.reader.join()
        output = b"".join(self.output)
        if self.process.returncode != 0:
            failures.append("the %s ended with %s: %r" % (name, self.process.returncode, output[-2000:]))
        return output


def raw_control_characters(text):
    """The lines of text that hold a control character besides their CR LF end."""
    bad = []
    for line in text.split(b"\n"):
        line = line[:-1] if line.endswith(b"\r") else line
        if any(byte < 0x20 or byte == 0x7F for byte in line):
            bad.append(line)
    return bad


def check_terminal_text(name, text, failures):
    bad = raw_control_characters(text)
    if bad:
        failures.append("the server's %s holds control characters: %r" % (name, bad[:3]))
    if re.search(rb"^Log: forged line", text, re.MULTILINE):
        failures.append("the server's %s holds the peer's forged line" % name)
    if ESCAPED_NAME.encode() not in text:
        failures.append("the server's %s lacks the peer's text escaped" % name)


def case_login(program, fixture, folder, failures):
    game = game_folder(Path(folder) / "A", program, fixture)
    server = Server(game, SERVER_FRAMES["login"])
    if not server.listening.wait(120):
        failures.append("the server never listened")
        return log_of(game), server.finish("server", failures).decode("latin-1")
    port = server.port
    hostile = game_peer.Peer(port)
    early = game_peer.Peer(port)
    try:
        if not hostile.log_in("SampleMap?Name=%s?Class=%s" % (HOSTILE_NAME, PLAYER_CLASS), 60):
            failures.append("the peer with the hostile name was not welcomed: %r" % hostile.lines)
        hostile.say("JOIN")
        hostile.pump(2.0)
        challenge = early.greet()
        early.say("JOIN")
        if early.pump(2.0, lambda: len(early.lines) > 1):
            failures.append("a JOIN before the login got %r" % early.lines[1:])
        early.say('LOGIN RESPONSE=%i URL="SampleMap"' % game_peer.answer(challenge or 0))
        if early.wait_line(r"WELCOME .*", 2.0):
            failures.append("the connection of the early JOIN logged in after it")
    finally:
        hostile.close()
        early.close()
    output = server.finish("server", failures)
    log = log_of(game)
    expect_lines(log, "server", [
        r"^DevNet: Login request: SampleMap\?Name=%s" % re.escape(ESCAPED_NAME),
    ], failures)
    check_terminal_text("standard output", output, failures)
    check_terminal_text("Tarvex.log", (game / "System" / "Tarvex.log").read_bytes(), failures)
    return log, output.decode("latin-1")


def binding_failure(game, port, failures, name, extra=()):
    """The exit code and the binding error of a server started on a port in use."""
    process = start(game, ["SampleMap", "-server", "-PORT=%i" % port, "-HARNESSFRAMES=30"] + list(extra))
    try:
        _, errors = process.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        failures.append("the %s did not end" % name)
        return None, ""
    found = re.search(r"binding to port (\d+) failed \((\w+)\)(: [^\r\n]*)?", errors)
    text = found.group(0).replace(found.group(1), "N") if found else ""
    return process.returncode, text


def check_no_marker(game, name, failures):
    if (game / "System" / "Running.ini").exists():
        failures.append("%s left Running.ini behind" % name)


def case_port(program, fixture, folder, failures):
    first = game_folder(Path(folder) / "A", program, fixture)
    second = game_folder(Path(folder) / "B", program, fixture)
    with ports.HeldPort(socket.SOCK_DGRAM) as held:
        held_code, held_text = binding_failure(second, held.port, failures, "server on a held port")
    if held_code != 1 or not held_text:
        failures.append("a server on a held port ended with %r, %r" % (held_code, held_text))
    # The terminal says what the code means in this system's words, beside the code's name.
    if not held_text.endswith("failed (WSAEADDRINUSE): Address already in use"):
        failures.append("the terminal does not say the port is in use: %r" % held_text)
    check_no_marker(second, "a server on a held port", failures)
    server = Server(first, SERVER_FRAMES["port"])
    if not server.listening.wait(120):
        failures.append("the first server never listened")
        server.finish("first server", failures)
        return log_of(first), log_of(second)
    port = server.port
    code, text = binding_failure(second, port, failures, "second server")
    if (code, text) != (held_code, held_text):
        failures.append("the second server on port %i ended with %r, %r; on a held port %r, %r" %
                        (port, code, text, held_code, held_text))
    check_no_marker(second, "the second server", failures)
    binding_failure(first, port, failures, "second server in the first's folder", ["LOG=Refused.log"])
    if not (first / "System" / "Running.ini").exists():
        failures.append("a refused start in the running server's folder removed that server's Running.ini")
    peer = game_peer.Peer(port)
    if peer.greet(10) is None:
        failures.append("the first server no longer answers a greeting")
    peer.close()
    server.finish("first server", failures)
    log = log_of(first)
    expect_lines(log, "first server", [r"^DevNet: TcpNetDriver on port %i$" % port], failures)
    return log, log_of(second)


def silent_hello(port, found):
    """One HELLO from a socket that never answers: what came back over a few seconds."""
    peer = game_peer.Peer(port)
    sent = len(peer.say(game_peer.HELLO))
    sizes = []
    end = time.time() + SILENT_SECONDS
    while time.time() < end:
        try:
            sizes.append(len(peer.sock.recv(4096)))
        except (socket.timeout, OSError):
            pass
    peer.close()
    found["silent"] = (sent, sizes)


def flood(port, sources, found, key):
    """A HELLO from each (address, port) source; then what each got back over a second."""
    peers = []
    for address, count in sources:
        for _ in range(count):
            peer = game_peer.Peer(port, address)
            peer.say(game_peer.HELLO)
            peers.append(peer)
            time.sleep(0.002)
    sizes = [[] for _ in peers]
    end = time.time() + 1.0
    while time.time() < end:
        for peer, got in zip(peers, sizes):
            peer.sock.settimeout(0)
            try:
                while True:
                    got.append(len(peer.sock.recv(4096)))
            except (BlockingIOError, OSError):
                pass
        time.sleep(0.05)
    found[key] = [(peer.bytes_out, got) for peer, got in zip(peers, sizes)]
    for peer in peers:
        peer.close()


def answered_fairly(sent, sizes):
    """A few datagrams, and past the first reply (whose size the protocol sets) no more bytes
    than the peer sent."""
    return len(sizes) <= MAX_DATAGRAMS_BEFORE_LOGIN and sum(sizes[1:]) <= sent


def check_replies(name, replies, failures):
    for sent, sizes in replies:
        if not answered_fairly(sent, sizes):
            failures.append("%s of %i bytes drew datagrams of %r bytes" % (name, sent, sizes))
            return


def opened_from(log, addresses):
    pattern = re.compile(r"^NetComeGo: Open \S+ .* (127\.0\.0\.\d+):\d+$", re.MULTILINE)
    return [address for address in pattern.findall(log) if address in addresses]


def case_flood(program, fixture, folder, failures):
    server_game = game_folder(Path(folder) / "A", program, fixture)
    client_game = game_folder(Path(folder) / "B", program, fixture)
    server = Server(server_game, SERVER_FRAMES["flood"])
    if not server.listening.wait(120):
        failures.append("the server never listened")
        server.finish("server", failures)
        return log_of(server_game), ""
    port = server.port
    found = {}
    threads = [threading.Thread(target=silent_hello, args=(port, found)),
               threading.Thread(target=flood, args=(port, [("127.0.0.2", FLOOD_PORTS)], found, "ports"))]
    for thread in threads:
        thread.start()
    client = start(client_game, ["127.0.0.1:%i?Class=%s" % (port, PLAYER_CLASS), "-HARNESSFRAMES=%i" % CLIENT_FRAMES,
                                 "-HARNESSSTATE=..\\Logs\\client.txt"])
    for thread in threads:
        thread.join()
    if not server.wait_for(b"Join succeeded", 90):
        failures.append("the client did not join while the server was flooded")
    flood(port, [(address, FLOOD_PORTS_PER_ADDRESS) for address in FLOOD_ADDRESSES], found, "addresses")
    finish(client, "client", failures)
    server.finish("server", failures)
    server_log, client_log = log_of(server_game), log_of(client_game)

    sent, sizes = found["silent"]
    if not sizes or not answered_fairly(sent, sizes):
        failures.append("one silent HELLO of %i bytes drew datagrams of %r bytes" % (sent, sizes))
    check_replies("a HELLO from 127.0.0.2", found["ports"], failures)
    check_replies("a HELLO from many addresses", found["addresses"], failures)
    opened = opened_from(server_log, ["127.0.0.2"] + FLOOD_ADDRESSES)
    if opened:
        failures.append("%i connections opened for greetings that never logged in" % len(opened))
    answered = re.findall(r"^DevNet: .*Answered (\d+) greetings", server_log, re.MULTILINE)
    seconds = SERVER_FRAMES["flood"] / 30.0
    if not answered or len(answered) > seconds + 1:
        failures.append("%i lines reported the answered greetings in %.0f seconds" % (len(answered), seconds))
    greetings = 1 + FLOOD_PORTS + len(found["addresses"])
    if sum(int(n) for n in answered) < greetings:
        failures.append("the reports count %s answered greetings of %i sent" % (answered, greetings))
    expect_lines(server_log, "server", [r"^DevNet: Join succeeded: Player$"], failures)
    expect_lines(client_log, "client", [r"^Log: Possessed PlayerPawn: SamplePawn"], failures)
    check_mover(server_game / "Logs" / "server.txt", client_game / "Logs" / "client.txt", failures,
                frames=CLIENT_FRAMES)
    return server_log, client_log


CASES = {"login": case_login, "port": case_port, "flood": case_flood}


def main():
    program, fixture, case = sys.argv[1], sys.argv[2], sys.argv[3]
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoServerPeers-") as folder:
        first, second = CASES[case](program, fixture, folder, failures)
        return report(first, second, failures)


if __name__ == "__main__":
    sys.exit(main())
