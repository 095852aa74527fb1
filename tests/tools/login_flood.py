#!/usr/bin/env python3
"""Forged greetings against a server on 127.0.0.1, and an honest client's logins timed while
they come: what a test and a benchmark measure of a server's login under a flood.

    login_flood.py flood PORT RATE SECONDS ADDRESSES

sends RATE greetings a second for SECONDS, each from a socket of its own (so from a sender the
server has never seen) bound to the next of ADDRESSES: "many" cycles through 127.0.1.1 ..
127.0.15.254, anything else is one address. Linux answers every 127.x.y.z on the loopback, so
no greeting leaves the machine. The loop stops by itself after SECONDS.
"""
import os
import socket
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import game_peer  # noqa: E402
import packet  # noqa: E402

# The forged senders: addresses of the loopback network other than the honest client's.
MANY_ADDRESSES = ["127.0.%i.%i" % (high, low) for high in range(1, 16) for low in range(1, 255)]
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


def flood(port, rate, seconds, addresses):
    """Rate greetings a second for the seconds given; how many went."""
    begin = time.time()
    sent = 0
    while time.time() - begin < seconds:
        due = int((time.time() - begin) * rate)
        sent = send_greetings(port, max(due - sent, 0), addresses, sent)
        time.sleep(SLICE_SECONDS)
    return sent


def start_flood(port, rate, seconds, addresses):
    """The flood in a process of its own, so that it takes nothing from the timed client."""
    return subprocess.Popen([sys.executable, __file__, "flood", str(port), str(rate), str(seconds), addresses])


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
    if len(argv) != 5 or argv[0] != "flood":
        print(__doc__)
        return 2
    port, rate, seconds = int(argv[1]), int(argv[2]), float(argv[3])
    addresses = MANY_ADDRESSES if argv[4] == "many" else [argv[4]]
    flood(port, rate, seconds, addresses)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
