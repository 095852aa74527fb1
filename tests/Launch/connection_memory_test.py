#!/usr/bin/env python3
"""The program as a dedicated server on 127.0.0.1 gives back the memory of its connections once
they close: scripted clients (tests/tools/game_peer.py) log in and join in play, each replicated
to every other, then all leave; within some seconds the server's resident memory
(/proc/PID/status) is back within a few MB of what it was before they came. Twice, so that
a second round is seen to reuse what the first gave back rather than add to it.

    connection_memory_test.py TARVEX FIXTURE
"""
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "IpDrv"))
sys.path.insert(0, str(ROOT / "tests" / "Launch"))

import game_peer  # noqa: E402
import login_flood  # noqa: E402
import ports  # noqa: E402
from server_bounds_test import bound  # noqa: E402
from server_client_test import game_folder  # noqa: E402

PLAYERS = 60
ROUNDS = 2
# Players of one source address: the per-address bound holds them all.
PER_ADDRESS = 30
REPLICATED_SECONDS = 4.0
# What may stay after all have left: the emptied pools the allocator always keeps (4 MB), and
# slack for the sanitizer's bookkeeping and the runtime heap. The joins take some 30 MB.
KEPT_MB = 14.0
# The allocator lets the pages of a passed peak go within two of its time epochs (10 s).
GIVEN_BACK_SECONDS = 40.0
URL = "SampleMap?Name=Visitor"


def resident_mb(server):
    return login_flood.resident_kb(server.process.pid) / 1024.0


def pump(peers, seconds):
    """Every peer's datagrams taken in and acknowledged, for the seconds given."""
    end = time.time() + seconds
    while time.time() < end:
        for peer in peers:
            while peer.receive():
                pass


def join(port, count, failures):
    peers = []
    for index in range(count):
        peer = game_peer.Peer(port, "127.0.%i.%i" % (2 + index // PER_ADDRESS, 2 + index % PER_ADDRESS))
        if not peer.log_in(URL):
            failures.append("player %i was not welcomed" % (index + 1))
            peer.close()
            continue
        peer.say("JOIN")
        peer.sock.settimeout(0)
        peers.append(peer)
        pump(peers, 0)
    pump(peers, REPLICATED_SECONDS)
    return peers


def leave(peers):
    """Each peer closes its control channel, as a client that leaves does, and goes."""
    for peer in peers:
        sequence = peer.sequences.get(0, 0) + 1
        peer.send([["bunch", {"close": 1, "reliable": 1, "ch": 0, "seq": sequence, "data": ""}]])
    pump(peers, 1.0)
    for peer in peers:
        peer.close()


def closed(server):
    return len([line for _, line in list(server.lines) if "NetComeGo: Close" in line])


def one_round(number, port, server, start, failures):
    peers = join(port, PLAYERS, failures)
    joined = resident_mb(server)
    leave(peers)
    end = time.time() + GIVEN_BACK_SECONDS
    while time.time() < end and (closed(server) < number * len(peers) or resident_mb(server) > start + KEPT_MB):
        time.sleep(0.5)
    after = resident_mb(server)
    print("round %i: %.1f MB before, %.1f MB with %i joined, %.1f MB after they left, %i connections closed" % (
        number, start, joined, len(peers), after, closed(server)))
    if closed(server) < number * len(peers):
        failures.append("round %i: %i of %i connections closed" % (number, closed(server), number * len(peers)))
    if after > start + KEPT_MB:
        failures.append("round %i: %.1f MB after all left, %.1f MB before they came" % (number, after, start))


def main():
    program, fixture = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoConnectionMemory-") as folder:
        game = game_folder(Path(folder) / "A", program, fixture)
        bound(game, PLAYERS, PER_ADDRESS)
        server = login_flood.TimedProcess(game, ["SampleMap", "-server", ports.ANY_PORT,
                                                 "-HARNESSFRAMES=100000000"])
        try:
            port = server.listening_port(120)
            if port is None:
                failures.append("the server never listened")
                return 1
            time.sleep(2.0)  # the level's first frames are behind it
            start = resident_mb(server)
            for number in range(1, ROUNDS + 1):
                one_round(number, port, server, start, failures)
        finally:
            login_flood.end_test(server, failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
