#!/usr/bin/env python3
"""The program as a dedicated server on 127.0.0.1 whose ini bounds its players and the
connections of one address: scripted clients (tests/tools/game_peer.py) fill both, the next
login past each bound is refused with its FAILURE line, and a real client process of a second
game folder is refused while the server is full and shows why. A welcomed client's flood of
channel openings the server refuses grows its log and terminal by a bounded amount.

    server_bounds_test.py TARVEX FIXTURE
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
from server_client_test import game_folder  # noqa: E402

MAX_PLAYERS = 2
MAX_PER_ADDRESS = 3
FULL = "FAILURE SERVER FULL (%i players)" % MAX_PLAYERS
CROWDED = "FAILURE TOO MANY CONNECTIONS FROM YOUR ADDRESS (%i)" % MAX_PER_ADDRESS
URL = "SampleMap?Name=Bounded"


def bound(game, players=MAX_PLAYERS, per_address=MAX_PER_ADDRESS):
    """The server's ini takes the bounds of this test (or those given) in place of the sample's own."""
    ini = game / "System" / "Default.ini"
    text = ini.read_bytes()
    for key, value in ((b"MaxPlayers=", players), (b"MaxConnectionsPerAddress=", per_address)):
        start = text.index(key)
        end = text.index(b"\r\n", start)
        text = text[:start] + key + str(value).encode() + text[end:]
    ini.write_bytes(text)


def logged_in(port, source):
    """A scripted client welcomed from the source address, or None."""
    peer = game_peer.Peer(port, source)
    return peer if peer.log_in(URL) else None


def refusal(port, source):
    """The FAILURE line a scripted client from the source address is given at its login."""
    peer = game_peer.Peer(port, source)
    try:
        peer.log_in(URL, seconds=5)
        return peer.line_like(r"FAILURE .*")
    finally:
        peer.close()


# Channel openings of a kind the server refuses, each of which it used to log in full.
OPENINGS = 3000
OPENINGS_A_PACKET = 10
MAX_LOGGED_BYTES = 16 * 1024
# Past its first lines the limit lets a peer's lines through at a few a second, beside the
# once-a-second report: what each second the flood lasts may add on a slow machine.
LOGGED_BYTES_A_SECOND = 1024


def output_bytes(game, server):
    log = game / "System" / "Tarvex.log"
    return (log.stat().st_size if log.exists() else 0) + server.bytes


def opening_flood(peer, game, server, failures):
    """The peer opens actor channels, which a server refuses, as fast as it can send them."""
    before = output_bytes(game, server)
    started = time.monotonic()
    for first in range(0, OPENINGS, OPENINGS_A_PACKET):
        peer.send([["bunch", {"open": 1, "reliable": 1, "ch": 1 + (first + i) % 1000, "seq": 1,
                              "type": game_peer.CHTYPE_ACTOR, "data": ""}] for i in range(OPENINGS_A_PACKET)])
        peer.pump(0.001)
    peer.pump(1.5)  # the server has read them all
    grown = output_bytes(game, server) - before
    allowed = MAX_LOGGED_BYTES + LOGGED_BYTES_A_SECOND * (time.monotonic() - started)
    print("%i refused channel openings wrote %i bytes to the log and the terminal (%i allowed)" % (
        OPENINGS, grown, allowed))
    if grown > allowed:
        failures.append("%i refused channel openings wrote %i bytes to the log and the terminal" % (OPENINGS, grown))


def keep_alive(peers, seconds):
    for peer in peers:
        peer.pump(seconds / len(peers))


def main():
    program, fixture = sys.argv[1], sys.argv[2]
    failures = []
    peers = []
    with tempfile.TemporaryDirectory(prefix="VoServerBounds-") as folder:
        game = game_folder(Path(folder) / "A", program, fixture)
        client_game = game_folder(Path(folder) / "B", program, fixture)
        bound(game)
        server = login_flood.TimedProcess(game, ["SampleMap", "-server", ports.ANY_PORT,
                                                 "-HARNESSFRAMES=1000000"])
        try:
            port = server.listening_port(120)
            if port is None:
                failures.append("the server never listened")
                return 1
            # Connections of one address, welcomed but not joined: the next from it is refused,
            # one from another address is not.
            crowd = [logged_in(port, "127.0.0.3") for _ in range(MAX_PER_ADDRESS)]
            peers += [peer for peer in crowd if peer]
            if len(peers) != MAX_PER_ADDRESS:
                failures.append("%i of %i clients of one address were welcomed" % (len(peers), MAX_PER_ADDRESS))
            said = refusal(port, "127.0.0.3")
            print("one more from the same address: %r" % said)
            if said != CROWDED:
                failures.append("one more from the same address was told %r, not %r" % (said, CROWDED))
            if peers:
                opening_flood(peers[0], game, server, failures)
            # Players in play: the next login is refused, whatever its address.
            for index in range(MAX_PLAYERS):
                player = logged_in(port, "127.0.0.%i" % (10 + index))
                if not player:
                    failures.append("player %i was not welcomed" % (index + 1))
                    continue
                peers.append(player)
                player.say("JOIN")
                keep_alive(peers, 1.0)
            joined = len([line for _, line in list(server.lines) if "Join succeeded" in line])
            if joined != MAX_PLAYERS:
                failures.append("%i players joined, not %i" % (joined, MAX_PLAYERS))
            said = refusal(port, "127.0.0.20")
            print("one more player: %r" % said)
            if said != FULL:
                failures.append("one more player was told %r, not %r" % (said, FULL))
            client = login_flood.TimedProcess(client_game, ["127.0.0.1:%i" % port, "-HARNESSFRAMES=100000"])
            try:
                shown = client.when("SERVER FULL", 60)
            finally:
                client.stop()
            if shown is None:
                failures.append("the client process did not show that the server is full")
        finally:
            for peer in peers:
                peer.close()
            login_flood.end_test(server, failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
