#!/usr/bin/env python3
"""A player who joined the sample game's server walks, steps aside and turns as in single play,
and the others see it: four processes on 127.0.0.1, each on a copy of the sample game.

    joined_walk_test.py TARVEX FIXTURE

Folder A serves SampleMap (`SampleMap -server -PORT=0`, on the port it names); folder B joins it and replays
a recording that holds W, then D, then the right arrow; folder C joins it and only watches; folder
D plays SampleMap alone with the same recording. All run under the harness in real time with a
state log each.

Checked, from the state logs: the walker's own pawn on its client goes forward while W is held,
aside while D is, and turns with the arrow, by what the same keys do in single play (to within
MATCH_UNITS, as a client's move keeps one decimal of its acceleration); the server's copy of
that pawn ends where the client's does (exactly: the server makes each of the client's moves)
and faces the way the client's faces (as the move's view travels, in 256ths of a turn); the
watching client sees the walker's pawn walk and come to rest there (to within SEEN_UNITS). No run logs a Critical line or a refused call.
"""
import re
import struct
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "IpDrv"))

import sample_game  # noqa: E402
from udp_login_test import expect_lines, finish, log_of, report, start, start_server  # noqa: E402

# Keys of the harness's key enumeration, and a press and a release.
KEY_W, KEY_D, KEY_RIGHT = 87, 68, 39
PRESS, RELEASE = 1, 3
# The frames the keys go down and up: after both clients have joined (a join takes a second or
# two of the 30 frames a second), each key alone.
WALK = (KEY_W, 120, 160)
STEP_ASIDE = (KEY_D, 180, 200)
TURN = (KEY_RIGHT, 220, 235)
CLIENT_FRAMES = 290
SERVER_FRAMES = 360
# How far a key's walk may differ from single play's, in units.
MATCH_UNITS = 2.0
# How near another player's copy of the walker comes to rest by the walker's place: a location
# travels as whole units, and a copy eases toward what it receives while it moves, so that it
# may stop a little short of the last place or past it (within a pawn's radius).
SEEN_UNITS = 16.0
# Each key moves the pawn at least this far (units) or turns it this much (65536ths of a turn).
LEAST_WALK = 100.0
LEAST_TURN = 2048


def recording():
    lines = ["VX3HARNESS 1"]
    for key, down, up in (WALK, STEP_ASIDE, TURN):
        lines += ["e %i T I %i %i 00000000" % (down, key, PRESS), "e %i T I %i %i 00000000" % (up, key, RELEASE)]
    return ("\r\n".join(lines) + "\r\n").encode()


def float_of(bits):
    return struct.unpack(">f", bytes.fromhex(bits))[0]


def pawn_frames(state_path, name):
    """{frame: (x, y, z, yaw)} of the SamplePawn called name on SampleMap, for every frame once it
    is known (a state log writes an actor's line only in the frames that change it)."""
    frames, frame, level, place, slot = {}, 0, None, None, None
    for line in state_path.read_text(errors="replace").splitlines() if state_path.exists() else []:
        fields = line.split()
        if fields and fields[0] == "F":
            if level == "SampleMap" and place:
                frames[frame] = place
            frame, level = int(fields[1]), fields[2]
        elif len(fields) > 10 and fields[1] == name and fields[2] == "SamplePawn":
            place, slot = tuple(float_of(bits) for bits in fields[6:9]) + (int(fields[10]),), fields[0]
        elif fields[:2] == ["D", slot]:
            place = slot = None
    if level == "SampleMap" and place:
        frames[frame] = place
    return frames


def pawn_names(state_path):
    """The names of the SamplePawns of SampleMap's last arrival in a state log."""
    names, level = set(), None
    for line in state_path.read_text(errors="replace").splitlines() if state_path.exists() else []:
        fields = line.split()
        if fields and fields[0] == "F":
            if fields[2] != level:
                names = set()
            level = fields[2]
        elif len(fields) > 2 and fields[2] == "SamplePawn" and level == "SampleMap":
            names.add(fields[1])
    return names


def possessed(log):
    found = re.findall(r"^Log: Possessed PlayerPawn: SamplePawn SampleMap\.(\w+)$", log, re.MULTILINE)
    return found[-1] if found else None


def key_effects(frames):
    """What each key did: the walk's and the step's (dx, dy) and the turn's change of yaw, each from
    the frame its key went down to the next key's; None when the pawn was not there."""
    marks = [WALK[1], STEP_ASIDE[1], TURN[1], CLIENT_FRAMES - 1]
    if any(mark not in frames for mark in marks):
        return None
    at = [frames[mark] for mark in marks]
    walk = (at[1][0] - at[0][0], at[1][1] - at[0][1])
    step = (at[2][0] - at[1][0], at[2][1] - at[1][1])
    return walk, step, at[3][3] - at[2][3]


def check_walker(client, alone, failures):
    """The client's pawn went forward (+X at the start's yaw), aside (+Y) and turned as in single
    play."""
    walked, played = key_effects(client), key_effects(alone)
    if not walked or not played:
        failures.append("a pawn is missing at a key's frame: joined %r, alone %r" % (walked, played))
        return
    (walk, step, turn), (walk_alone, step_alone, turn_alone) = walked, played
    if walk[0] < LEAST_WALK or step[1] < LEAST_WALK or turn < LEAST_TURN:
        failures.append("the joined pawn walked %r, stepped %r and turned %r" % (walk, step, turn))
    for what, joined, single in (("walk", walk, walk_alone), ("step", step, step_alone)):
        if any(abs(a - b) > MATCH_UNITS for a, b in zip(joined, single)):
            failures.append("the joined pawn's %s %r is not single play's %r" % (what, joined, single))
    if turn != turn_alone:
        failures.append("the joined pawn turned %i, in single play %i" % (turn, turn_alone))


def moving_pawn(frames_by_name):
    """The one pawn of a log whose location changed after the walk began, and its frames."""
    moving = [(name, frames) for name, frames in frames_by_name.items()
              if len({place[:3] for frame, place in frames.items() if frame >= WALK[1]}) > 1]
    return moving[0] if len(moving) == 1 else (None, None)


def check_others(client, server_state, watcher_state, watcher_self, failures):
    """The server's copy of the walker ends where the client's does and faces its way; the
    watcher sees it arrive there."""
    end = client[max(client)]
    name, server = moving_pawn({name: pawn_frames(server_state, name) for name in pawn_names(server_state)})
    if not server:
        failures.append("the server's log shows no one pawn that walks: %r" % sorted(pawn_names(server_state)))
        return
    last = server[max(server)]
    if last[:3] != end[:3]:
        failures.append("the server's %s ends at %r, the client's pawn at %r" % (name, last[:3], end[:3]))
    if last[3] != end[3] & 0xFF00:
        failures.append("the server's %s faces %i, the client's pawn %i" % (name, last[3], end[3]))
    others = {other: pawn_frames(watcher_state, other) for other in pawn_names(watcher_state) - {watcher_self}}
    _, seen = moving_pawn(others)
    if not seen:
        failures.append("the watcher saw no other pawn walk: %r" % sorted(others))
    elif any(abs(a - b) > SEEN_UNITS for a, b in zip(seen[max(seen)][:3], end[:3])):
        failures.append("the watcher saw the walker end at %r, not at %r" % (seen[max(seen)][:3], end[:3]))


def main():
    program, fixture = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoJoinedWalk-") as folder:
        games = {name: Path(folder) / name for name in "ABCD"}
        for game in games.values():
            sample_game.lay_out(game, program, fixture)
            (game / "Tests" / "walk.txt").write_bytes(recording())
        server, port = start_server(games["A"], ["SampleMap", "-server", "-HARNESSFRAMES=%i" % SERVER_FRAMES,
                                                 "-HARNESSSTATE=..\\Logs\\state.txt"])
        frames = "-HARNESSFRAMES=%i" % CLIENT_FRAMES
        state = "-HARNESSSTATE=..\\Logs\\state.txt"
        replay = "-HARNESSREPLAY=..\\Tests\\walk.txt"
        walker = start(games["B"], ["127.0.0.1:%i" % port, frames, state, replay])
        watcher = start(games["C"], ["127.0.0.1:%i" % port, frames, state])
        alone = start(games["D"], ["SampleMap", frames, state, replay])
        for process, name in ((walker, "walker"), (watcher, "watcher"), (alone, "single play"), (server, "server")):
            finish(process, name, failures)
        logs = {name: log_of(game) for name, game in games.items()}
        for name, log in logs.items():
            for line in log.splitlines():
                if line.startswith("Critical:") or "Received unwanted function" in line:
                    failures.append("%s logged %r" % (name, line))
        for name in "BC":
            expect_lines(logs[name], name, [r"^DevNet: PendingLevel received: WELCOME LEVEL=SampleMap"], failures)
        walker_self, watcher_self = possessed(logs["B"]), possessed(logs["C"])
        client = pawn_frames(games["B"] / "Logs" / "state.txt", walker_self)
        single = pawn_frames(games["D"] / "Logs" / "state.txt", possessed(logs["D"]))
        if not client:
            failures.append("the walker's log shows no pawn of its own (%r)" % walker_self)
        else:
            check_walker(client, single, failures)
            check_others(client, games["A"] / "Logs" / "state.txt", games["C"] / "Logs" / "state.txt", watcher_self,
                         failures)
        return report(logs["A"], logs["B"], failures)


if __name__ == "__main__":
    sys.exit(main())
