#!/usr/bin/env python3
"""Two test hosts on 127.0.0.1 replicate NetMap's actors: a server and a client that joins it,
both under the harness in real time, each writing its state log.

The client must see the server's mover (a dumb proxy) where the server had it: every location
its state log gives the mover is one of the server's rounded to whole units (vectors travel
rounded), in the server's order, and the mover keeps moving to the client's last frames. The
map's TestReplica (a simulated proxy) logs on the client its roles swapped (Role 2, RemoteRole
4) once the connection is open with the client's pawn; each side's remote call is logged by
its native on the other side.

    python3 tests/IpDrv/udp_replication_test.py HOST FIXTURE-FOLDER
"""
import struct
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from udp_login_test import expect_lines, finish, log_of, report, start, start_server  # noqa: E402
from udp_server_test import game_folder  # noqa: E402

CLIENT_FRAMES = 600
# The server outlasts the client, whose login takes frames of its own.
SERVER_FRAMES = 900
# The mover crosses a whole unit every four frames or so: a copy that still moves shows a new
# location within this many of the client's last frames.
LAST_FRAMES = 30
STATE = "..\\Logs\\state.txt"


def float_of(bits):
    return struct.unpack("<f", struct.pack("<I", int(bits, 16)))[0]


def mover_track(game):
    """(frame, (x, y, z)) of every state line of the game's TestMover on NetMap, in order."""
    path = game / "Logs" / "state.txt"
    track, frame, level = [], 0, None
    for line in path.read_text(errors="replace").splitlines() if path.exists() else []:
        fields = line.split()
        if fields and fields[0] == "F":
            frame, level = int(fields[1]), fields[2]
        elif level == "NetMap" and len(fields) > 8 and fields[2] == "TestMover":
            track.append((frame, tuple(float_of(bits) for bits in fields[6:9])))
    return track


def check_mover(server_track, client_track, failures):
    if not server_track or not client_track:
        failures.append("no mover in a state log (server %i lines, client %i)" % (len(server_track), len(client_track)))
        return
    # The spawn location travels as raw floats, later ones as rounded vectors.
    exact = [place for _, place in server_track]
    rounded = [tuple(float(round(c)) for c in place) for place in exact]
    at = 0
    for frame, place in client_track:
        while at < len(rounded) and place not in (rounded[at], exact[at]):
            at += 1
        if at == len(rounded):
            failures.append("client frame %i: mover at %r, not a later server location rounded" % (frame, place))
            return
    last_client_frame = max(frame for frame, _ in client_track)
    if last_client_frame < CLIENT_FRAMES - LAST_FRAMES:
        failures.append("the client's mover stopped at frame %i of %i" % (last_client_frame, CLIENT_FRAMES))
    if len(client_track) < 20:
        failures.append("the client's mover took only %i places" % len(client_track))


def main():
    host, fixture = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoUdpReplication-") as folder:
        server_game = game_folder(Path(folder) / "A", host, fixture)
        client_game = game_folder(Path(folder) / "B", host, fixture)
        server, port = start_server(server_game, ["SERVER", "NetMap", "-SERVER", "-HARNESSFRAMES=%i" % SERVER_FRAMES,
                                                  "-HARNESSSTATE=" + STATE])
        client = start(client_game, ["127.0.0.1:%i?Class=TestGame.TestPawn" % port,
                                     "-HARNESSFRAMES=%i" % CLIENT_FRAMES, "-HARNESSSTATE=" + STATE])
        finish(client, "client", failures)
        finish(server, "server", failures)
        server_log, client_log = log_of(server_game), log_of(client_game)
        expect_lines(client_log, "client", [
            r"^Log: Bringing Level NetMap\.MyLevel up for play",
            r"^Log: TestReplica roles: Role 2 RemoteRole 4, joined as TestPawn\d+$",
            r"^Log: TestReplica ToClient \d+ \(Role 2\)$",
        ], failures)
        expect_lines(server_log, "server", [
            r"^DevNet: Join succeeded: ",
            r"^Log: TestReplica ToServer \d+ \(Role 4\)$",
        ], failures)
        if "TestReplica ToClient" in server_log or "TestReplica ToServer" in client_log:
            failures.append("a side ran its own remote call")
        check_mover(mover_track(server_game), mover_track(client_game), failures)
        return report(server_log, client_log, failures)


if __name__ == "__main__":
    sys.exit(main())
