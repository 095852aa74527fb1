#!/usr/bin/env python3
"""The dedicated server's memory as players join in play and leave, on 127.0.0.1.

    connection_memory_bench.py [TARVEX FIXTURE [ROUNDS]]

(or TARVEX_PROGRAM and TARVEX_FIXTURE_DIR; by default the test build's, build/test; three
rounds). Runs SampleMap of the sample game as a dedicated server whose ini admits 400 players,
and in each round scripted clients (tests/tools/game_peer.py) log in and join until 40, then
400 are in play, each replicated to every other; then all leave. Prints the server's resident
memory (/proc/PID/status) with none joined, at 40 and at 400 joined, and once they have left
and the allocator's time epochs have passed, each against the first figure with none joined
(the reference of the same run), and the seconds the joins took.
"""
import os
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "IpDrv"))
sys.path.insert(0, str(ROOT / "tests" / "Launch"))

import connection_memory_test as visits  # noqa: E402
import login_flood  # noqa: E402
import ports  # noqa: E402
from server_bounds_test import bound  # noqa: E402
from server_client_test import game_folder  # noqa: E402

COUNTS = (40, 400)
PER_ADDRESS = 100
# Two of the allocator's time epochs, and some.
SETTLE_SECONDS = 15.0
# A leaving client's close may be lost; its connection then ends at the time-out.
CLOSED_SECONDS = 120.0


def print_memory(what, mb, start):
    print("server memory %s: %.1f MB, %+.1f MB against %.1f MB with none joined (ratio %.2f)" % (
        what, mb, mb - start, start, mb / start))


def one_round(number, port, server, start, failures):
    peers = []
    begin = time.time()
    for count in COUNTS:
        peers += visits.join(port, count - len(peers), failures)
        print("round %i: %i joined in %.1f s" % (number, len(peers), time.time() - begin))
        print_memory("in round %i at %i joined" % (number, len(peers)), visits.resident_mb(server), start)
    visits.leave(peers)
    begin = time.time()
    while time.time() < begin + CLOSED_SECONDS and visits.closed(server) < number * len(peers):
        time.sleep(0.5)
    print("round %i: %i connections closed in all, the last of this round %.1f s after the leaving" % (
        number, visits.closed(server), time.time() - begin))
    time.sleep(SETTLE_SECONDS)
    print_memory("in round %i after all %i left" % (number, len(peers)), visits.resident_mb(server), start)


def main(argv):
    program = Path(argv[0] if argv else os.environ.get("TARVEX_PROGRAM", ROOT / "build/test/System/Tarvex"))
    fixture = Path(argv[1] if len(argv) > 1 else os.environ.get("TARVEX_FIXTURE_DIR", ROOT / "build/test/tests/Fixture"))
    rounds = int(argv[2]) if len(argv) > 2 else 3
    print("no peer: no other server of this protocol exists to measure; figures of the server alone")
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoConnectionMemoryBench-") as folder:
        game = game_folder(Path(folder) / "A", program, fixture)
        bound(game, max(COUNTS), PER_ADDRESS)
        server = login_flood.TimedProcess(game, ["SampleMap", "-server", ports.ANY_PORT,
                                                 "-HARNESSFRAMES=100000000"])
        port = server.listening_port(120)
        if port is None:
            print("the server never listened")
            server.stop()
            return 1
        time.sleep(2.0)
        start = visits.resident_mb(server)
        print_memory("with none joined", start, start)
        for number in range(1, rounds + 1):
            one_round(number, port, server, start, failures)
        login_flood.end_test(server, failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
