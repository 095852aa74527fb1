#!/usr/bin/env python3
"""Forged greetings against a server on 127.0.0.1, and an honest client's logins timed while
they come: what a test and a benchmark measure of a server's login under a flood.

    login_flood.py flood PORT RATE SECONDS ADDRESSES

sends RATE greetings a second for SECONDS, each from a socket of its own (so from a sender the
server has never seen) bound to the next of ADDRESSES: "many" cycles through 127.0.1.1 ..
127.0.15.254, anything else is one address. Linux answers every 127.x.y.z on the loopback, so
no greeting leaves the machine. The loop stops by itself after SECONDS.

    login_flood.py forge PORT RATE SECONDS ADDRESSES

sends them truly forged instead, from one raw socket (it needs CAP_NET_RAW): each datagram's IP
and UDP headers are written here and bear the next of ADDRESSES ("many": 4,000 addresses of
127.0.x.y) and a port of its own, as a flood from a hostile network would. That is the way to
20,000 a second and more.
"""
import os
import random
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import game_peer  # noqa: E402
import packet  # noqa: E402
import ports  # noqa: E402

# The forged senders: addresses of the loopback network other than the honest client's.
MANY_ADDRESSES = ["127.0.%i.%i" % (high, low) for high in range(1, 16) for low in range(1, 255)]
# The forged senders of a flood written with raw sockets: 4,000 addresses.
FORGED_ADDRESSES = ["127.0.%i.%i" % (high, low) for high in range(1, 17) for low in range(1, 251)]
# Greetings go in slices of this length, each slice's share at once.
SLICE_SECONDS = 0.01
# An honest login takes at most this long, flood or not.
LOGIN_SECONDS = 2.0


def greeting():
    """The datagram of a client's first packet: its greeting, opening control channel 0."""
    bunch = {"open": 1, "reliable": 1, "ch": 0, "seq": 1, "type": game_peer.CHTYPE_CONTROL,
             "data": game_peer.text_data(game_peer.HELLO).hex()}
    return packet.encode({"number": 0, "items": [["bunch", bunch]]}, game_peer.MAX_PACKET)


def send_greetings(port, count, addresses, start=0):
    """Count greetings, each from a new socket on the next address; the next address's index."""
    datagram = greeting()
    for index in range(start, start + count):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
            sender.bind((addresses[index % len(addresses)], 0))
            try:
                sender.sendto(datagram, ("127.0.0.1", port))
            except OSError:
                pass
    return start + count


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("!%iH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def forged_datagram(source, source_port, port, payload):
    """An IPv4 datagram to 127.0.0.1:port that claims source:source_port, UDP checksum and all."""
    source_bytes, target = socket.inet_aton(source), socket.inet_aton("127.0.0.1")
    length = 8 + len(payload)
    pseudo = source_bytes + target + struct.pack("!BBH", 0, socket.IPPROTO_UDP, length)
    udp = struct.pack("!HHHH", source_port, port, length, 0) + payload
    udp = udp[:6] + struct.pack("!H", checksum(pseudo + udp) or 0xFFFF) + udp[8:]
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + length, 0, 0, 64, socket.IPPROTO_UDP, 0, source_bytes, target)
    return header + udp


class Forger:
    """Greetings from a raw socket, each from the next address and a port of its own."""

    def __init__(self, port, addresses):
        try:
            self.sock = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)
        except PermissionError:
            sys.exit("forged greetings need a raw socket: run as root or grant CAP_NET_RAW")
        payload = greeting()
        self.datagrams = [forged_datagram(address, random.randrange(1024, 65536), port, payload)
                          for address in addresses]

    def send(self, count, start):
        for index in range(start, start + count):
            try:
                self.sock.sendto(self.datagrams[index % len(self.datagrams)], ("127.0.0.1", 0))
            except OSError:
                pass
        return start + count


def flood(port, rate, seconds, addresses, forged=False):
    """Rate greetings a second for the seconds given; how many went."""
    forger = Forger(port, addresses) if forged else None
    begin = time.time()
    sent = 0
    stopped = []
    signal.signal(signal.SIGINT, lambda *_: stopped.append(True))
    while time.time() - begin < seconds and not stopped:
        due = max(int((time.time() - begin) * rate) - sent, 0)
        sent = forger.send(due, sent) if forger else send_greetings(port, due, addresses, sent)
        time.sleep(SLICE_SECONDS)
    return sent


def start_flood(port, rate, seconds, addresses, forged=False):
    """The flood in a process of its own, so that it takes nothing from the timed client. It
    prints how many greetings it sent as it ends: at its time, or at a SIGINT."""
    return subprocess.Popen([sys.executable, __file__, "forge" if forged else "flood", str(port), str(rate),
                             str(seconds), addresses], stdout=subprocess.PIPE, text=True)


def sent_by(flood_process):
    """The greetings a flood process sent, once it has ended."""
    output, _ = flood_process.communicate()
    return int(output.split()[-1]) if output.split() else 0


def log_in(peer, seconds):
    """The login as a client's reliable channel makes it: the greeting and then the login
    request each go again, unchanged, until answered, since a loaded machine may drop a
    datagram; the welcome, or None."""
    end = time.time() + seconds
    challenge = peer.greet(seconds)
    if challenge is None:
        return None
    request = [peer.bunch(0, game_peer.CHTYPE_CONTROL, game_peer.text_data(text)) for text in
               ("NETSPEED 10000", 'LOGIN RESPONSE=%i URL="SampleMap?Name=Honest"' % game_peer.answer(challenge))]
    while time.time() < end:
        peer.send(request)
        welcome = peer.wait_line(r"WELCOME .*", game_peer.RESEND_SECONDS)
        if welcome:
            return welcome
    return None


def login_time(port, source="127.0.0.1"):
    """Seconds from an honest client's first greeting to its welcome; None when it had none
    within twice the bound."""
    peer = game_peer.Peer(port, source)
    begin = time.time()
    try:
        welcomed = log_in(peer, 2 * LOGIN_SECONDS)
    finally:
        peer.close()
    return time.time() - begin if welcomed else None


def timed_logins(port, seconds, pause=0.25):
    """An honest login after another for the seconds given; their times (None: none came)."""
    end = time.time() + seconds
    times = [login_time(port)]
    while time.time() < end:
        time.sleep(pause)
        times.append(login_time(port))
    return times


class TimedProcess:
    """The program in a game folder, its standard output (and error) read line by line as it
    comes, each line with the time it came, and its bytes counted."""

    def __init__(self, game, args):
        env = dict(os.environ, SDL_VIDEO_DRIVER="dummy")
        env.pop("DISPLAY", None)
        self.process = subprocess.Popen([str(game / "System" / "Tarvex")] + args + ["-HARNESS", "-HARNESSREALTIME"],
                                        cwd=game / "System", env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT)
        self.lines, self.bytes = [], 0
        self.reader = threading.Thread(target=self.read)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            self.bytes += len(line)
            self.lines.append((time.time(), line.decode("latin-1")))

    def when(self, text, seconds):
        """The time of the first line holding text, waiting up to the seconds given; None."""
        end = time.time() + seconds
        while True:
            found = next((at for at, line in list(self.lines) if text in line), None)
            if found is not None or time.time() > end:
                return found
            time.sleep(0.02)

    def listening_port(self, seconds):
        """The port the server names once it listens (started with ports.ANY_PORT), waiting up to
        the seconds given; None."""
        if self.when("TcpNetDriver on port", seconds) is None:
            return None
        return next(ports.listening_port(line) for _, line in list(self.lines) if ports.listening_port(line))

    def stop(self, seconds=120):
        """SIGINT, and the exit code once it ended (None: it had to be killed)."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        try:
            code = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            code = None
        self.reader.join()
        return code


def client_login_time(game, port, frames=100000, seconds=2 * LOGIN_SECONDS):
    """A real client process of the game folder logs in to 127.0.0.1:port: seconds from its
    greeting (its driver's first line) to its welcome; None when none came within the seconds
    given (by default twice the bound)."""
    client = TimedProcess(game, ["127.0.0.1:%i" % port, "-HARNESSFRAMES=%i" % frames])
    try:
        greeted = client.when("Game client on port", 120)
        welcomed = client.when("Welcomed by server", seconds) if greeted else None
    finally:
        client.stop()
    return welcomed - greeted if welcomed else None


def end_test(server, failures):
    """A test's end: its server stopped (a failure unless cleanly) and every failure printed."""
    if server.stop() != 0:
        failures.append("the server did not end cleanly")
    for failure in failures:
        print("FAIL:", failure)


def cpu_seconds(pid):
    """The process's user and system time so far."""
    fields = Path("/proc/%i/stat" % pid).read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def resident_kb(pid):
    for line in Path("/proc/%i/status" % pid).read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def main(argv):
    if len(argv) != 5 or argv[0] not in ("flood", "forge"):
        print(__doc__)
        return 2
    port, rate, seconds, forged = int(argv[1]), int(argv[2]), float(argv[3]), argv[0] == "forge"
    addresses = (FORGED_ADDRESSES if forged else MANY_ADDRESSES) if argv[4] == "many" else [argv[4]]
    if forged and len(addresses) == 1:
        addresses = addresses * 4000  # one address, 4,000 ports
    print(flood(port, rate, seconds, addresses, forged), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
