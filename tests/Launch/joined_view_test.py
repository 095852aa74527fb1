#!/usr/bin/env python3
"""Players of one server see each other: a server of SampleRoom and three clients on 127.0.0.1,
each on a copy of the sample game: one walking and turning, one watching, one coming later.

    joined_view_test.py TARVEX FIXTURE

Folder A serves SampleRoom (`SampleRoom -server -PORT=0`, on the port it names). Folder C joins first and only
watches, on Vulkan (Mesa's lavapipe under an Xvfb of the test's own), through two harness cameras
taken in turn, a shot of each every SHOT_EVERY frames: one at its own eyes, which see the second
player start ahead, and one away from its pawn (a view that is not the pawn's own); it records
a demo from a key its user ini binds to DEMOREC, which is played back in its folder afterwards
with the same cameras. Once the server has let C join, folder B joins under the null device,
asking for C's name in small letters, and replays a recording that stands, turns half round to
face C, stands, then walks. Once B has left, folder D joins asking for the name B asked for.

Checked: the players start apart, at the map's first two starts; B, who asked for the name C
has, is told apart ("player2"), and so is D, who asks for it after B left, by B's number (B's
name left with it); in C's state log B's pawn turns (its rotation reaches the others) and
walks; for each camera, each of C's shots in which B stands at its start facing the start's way
differs from that camera's last shot of the map before B came, as one lump in the body's warm
colours; two shots that see B standing there face ways half a turn apart differ (the body
turns with it); a shot after its walk differs from one before; the demo's playback shows the
same, against the recording's shots of the room without the walker. No run logs a Critical
line or a refused call.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy
from PIL import Image

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "IpDrv"))
sys.path.insert(0, str(ROOT / "tests" / "Launch"))

import sample_game  # noqa: E402
from joined_walk_test import float_of  # noqa: E402
from udp_login_test import finish, log_of, start, start_server  # noqa: E402
from window_life_test import LAVAPIPE, XServer, missing_parts, program_env  # noqa: E402

MAP = "SampleRoom"
# The map's first two player starts (mkmap's SampleRoom and SIDE_STARTS), where the watcher
# and then the walker begin.
WATCHER_START = (-576.0, 0.0)
WALKER_START = (-416.0, 96.0)
# How near a pawn comes to rest by its start, in units: it falls from the start to the floor.
AT_START = 4.0
# Keys of the harness's key enumeration, and a press and a release.
KEY_W, KEY_RIGHT = 87, 39
PRESS, RELEASE = 1, 3
# The walker's recording (its own frames): it joins within the first few seconds, then stands
# until the turn, which takes it half round to face the watcher, stands again, and walks.
TURN = (KEY_RIGHT, 300, 355)
WALK = (KEY_W, 460, 480)
WALKER_FRAMES = 580
# The watcher runs on past the walker's end, as the walker starts once the watcher has joined.
WATCHER_FRAMES = 900
SERVER_FRAMES = 1500
SHOT_EVERY = 15
# The watcher's cameras, each a shot every SHOT_EVERY frames, this many frames from the first
# one's: its own eyes at its start, looking the start's way (+X), where the second start stands
# ahead to the right; and a camera away from its pawn, beside it, looking at the second start.
# The harness holds a camera for a few frames before its shot, so the view jumps between them.
CAMERAS = (("S", 0, (-576.0, 0.0, -187.0, 0, 0, 0)), ("A", -7, (-560.0, -100.0, -187.0, 0, 9800, 0)))
# The bottom rows of a shot, where the player's messages show.
MESSAGE_ROWS = 40
# Two colours differ when a channel differs by more than this (of 255).
CHANNEL_TOLERANCE = 24
# The body at its start covers about 45 x 105 pixels of the 640 x 480 shot: at least this many
# differ where it stands, and no more than these stray ones (and a twentieth) outside its box.
LEAST_BODY_PIXELS = 1500
STRAY_PIXELS = 40
MAX_BODY_WIDTH, MAX_BODY_HEIGHT = 160, 240
# The body's skins are orange and yellow: red well above blue, lit or in shade.
WARMTH = 40
# The same body half a turn apart: its back shows, then its front.
LEAST_TURN_PIXELS = 400
HALF_TURN = 32768
# How far from half a turn the walker's turn may end, in 65536ths of a turn.
TURN_SLACK = 4096
LEAST_WALK = 100.0
JOIN_SECONDS = 120
# The player who asks for the walker's name once the walker has left, and plays this long.
RETURNER_FRAMES = 90
# The watcher records a demo from a key its user ini binds (F2), pressed once it plays in the
# map and before the walker turns; the demo is then played back in the watcher's folder with the
# same cameras.
DEMO = "watched"
DEMOREC_KEY, DEMOREC_FRAME = 0x71, 150
# The walker asks for the watcher's name in other letters: names are told apart as players
# read them, and a second comes out of its own URL's name and a number.
WALKER_NAME = "player"


def recording():
    lines = ["VX3HARNESS 1"]
    for key, down, up in (TURN, WALK):
        lines += ["e %i T I %i %i 00000000" % (down, key, PRESS), "e %i T I %i %i 00000000" % (up, key, RELEASE)]
    return ("\r\n".join(lines) + "\r\n").encode()


def shot_list():
    frames = range(SHOT_EVERY, WATCHER_FRAMES - SHOT_EVERY, SHOT_EVERY)
    return "".join("shot %i %s%04i %g %g %g %i %i %i\r\n" % ((frame + delay, prefix, frame + delay) + camera)
                   for frame in frames for prefix, delay, camera in CAMERAS).encode()


def demo_keys():
    return ("VX3HARNESS 1\r\ne %i T I %i %i 00000000\r\ne %i T I %i %i 00000000\r\n" % (
        DEMOREC_FRAME, DEMOREC_KEY, PRESS, DEMOREC_FRAME + 1, DEMOREC_KEY, RELEASE)).encode()


def bind_demo_key(game):
    ini = game / "System" / "DefUser.ini"
    text = ini.read_bytes()
    assert b"[Engine.Input]\r\n" in text
    ini.write_bytes(text.replace(b"[Engine.Input]\r\n", b"[Engine.Input]\r\nF2=DEMOREC %s\r\n" % DEMO.encode()))


def pawn_frames(state_path):
    """{name: {frame: (x, y, z, yaw)}} of every SamplePawn of the map in a state log, from the
    frame it is first known (a state log writes an actor's line only in the frames that change it)."""
    pawns, places, frame, level = {}, {}, 0, None
    for line in state_path.read_text(errors="replace").splitlines() if state_path.exists() else []:
        fields = line.split()
        if fields and fields[0] == "F":
            if level == MAP:
                for name, place in places.items():
                    pawns.setdefault(name, {})[frame] = place
            if fields[2] != level:
                places = {}
            frame, level = int(fields[1]), fields[2]
        elif len(fields) > 10 and fields[2] == "SamplePawn":
            places[fields[1]] = tuple(float_of(bits) for bits in fields[6:9]) + (int(fields[10]),)
    return pawns


def arrival(state_path):
    """The first frame of a state log in the map, or None."""
    for line in state_path.read_text(errors="replace").splitlines() if state_path.exists() else []:
        fields = line.split()
        if fields[:1] == ["F"] and len(fields) > 2 and fields[2] == MAP:
            return int(fields[1])
    return None


def possessed(log):
    found = re.findall(r"^Log: Possessed PlayerPawn: SamplePawn %s\.(\w+)$" % MAP, log, re.MULTILINE)
    return found[-1] if found else None


def near(place, spot, reach):
    return abs(place[0] - spot[0]) <= reach and abs(place[1] - spot[1]) <= reach


def pixels(path):
    """A shot's pixels above the lines of the player's messages (the demo's start is one)."""
    return numpy.asarray(Image.open(path).convert("RGB"), dtype=numpy.int16)[:-MESSAGE_ROWS]


def differing(a, b):
    """The mask of the pixels whose colours differ between two shots."""
    return (numpy.abs(a - b) > CHANNEL_TOLERANCE).any(axis=2)


def wait_for_join(server_log_path, count, seconds):
    end = time.time() + seconds
    while time.time() < end:
        text = server_log_path.read_text(errors="replace") if server_log_path.exists() else ""
        if len(re.findall(r"^DevNet: Join succeeded: ", text, re.MULTILINE)) >= count:
            return True
        time.sleep(0.2)
    return False


def check_starts_and_names(logs, watcher, walker, failures):
    """Both joined, apart, the second under a name of its own."""
    joins = re.findall(r"^DevNet: Join succeeded: (.*)$", logs["A"], re.MULTILINE)
    told_apart = WALKER_NAME + "2"
    if joins != ["Player", told_apart, told_apart]:
        failures.append("the server's join lines name %r, not Player and %s twice" % (joins, told_apart))
    for name, frames, spot in (("watcher", watcher, WATCHER_START), ("walker", walker, WALKER_START)):
        if not frames or not near(frames[min(frames)], spot, AT_START + 64.0):
            failures.append("the %s's pawn is not at its start %r: %r" % (
                name, spot, frames[min(frames)] if frames else None))


def turn_and_walk_seen(seen, failures):
    """The frames of the watcher's log at which the walker stood at its start facing the start's
    way, and half a turn from it; and those after its walk."""
    if not seen:
        failures.append("the watcher's log shows no walker")
        return [], [], []
    facing = [f for f, p in seen.items() if near(p, WALKER_START, AT_START) and p[3] % 65536 == 0]
    turned = [f for f, p in seen.items()
              if near(p, WALKER_START, AT_START) and abs(p[3] - HALF_TURN) <= TURN_SLACK]
    walked = [f for f, p in seen.items() if not near(p, WALKER_START, LEAST_WALK)]
    if not turned:
        failures.append("the watcher never saw the walker turn half round: yaws %r" % sorted({p[3] for p in seen.values()}))
    if not walked:
        failures.append("the watcher never saw the walker walk from its start: %r" % seen[max(seen)])
    return facing, turned, walked


def shots_at(folder, frames, camera):
    """The shots of one camera (its name's first letter) taken at any of the frames."""
    return [(f, folder / ("%s%04i.bmp" % (camera, f))) for f in sorted(frames)
            if (folder / ("%s%04i.bmp" % (camera, f))).exists()]


def empty_shot(watcher_shots, camera, arrived, walker_seen, failures):
    """The camera's last shot of the map before the watcher knew of the walker."""
    before = shots_at(watcher_shots, range(arrived, min(walker_seen)), camera) if walker_seen and arrived else []
    if not before:
        failures.append("no shot of camera %s in %s before the walker came (arrived at %r)" % (camera, MAP, arrived))
        return None
    return before[-1]


def check_body_drawn(watcher_shots, camera, before, facing, failures):
    """Each shot of the walker standing at its start against the camera's shot of the room
    without it: the same room from the same camera, with the body added."""
    empty = pixels(before[1])
    compared = 0
    for frame, path in shots_at(watcher_shots, facing, camera):
        seen = pixels(path)
        mask = differing(seen, empty)
        compared += 1
        if mask.sum() < LEAST_BODY_PIXELS:
            failures.append("%s: the walker's body is not drawn: %i pixels differ from %s" % (
                path, mask.sum(), before[1].name))
            continue
        rows, columns = numpy.nonzero(mask)
        # The body is one lump: all but a few of the pixels that differ lie in one box round it.
        top, bottom = numpy.percentile(rows, [1, 99]).astype(int)
        left, right = numpy.percentile(columns, [1, 99]).astype(int)
        stray = mask.sum() - mask[top:bottom + 1, left:right + 1].sum()
        if stray > STRAY_PIXELS + mask.sum() // 20 or right - left > MAX_BODY_WIDTH or bottom - top > MAX_BODY_HEIGHT:
            failures.append("%s: the difference from %s is no one body: %i stray pixels, a box of %i x %i" % (
                path, before[1].name, stray, right - left, bottom - top))
        red, _, blue = seen[mask].mean(axis=0)
        if not red > blue + WARMTH:
            failures.append("%s: the body is not drawn in its warm colours: mean %r" % (
                path, seen[mask].mean(axis=0).round().tolist()))
    if compared < 2:
        failures.append("only %i shots in %s of camera %s of the walker standing at its start facing the start's way"
                        % (compared, watcher_shots, camera))


def check_body_turns(watcher_shots, camera, facing, turned, walked, failures):
    before, after, moved = (shots_at(watcher_shots, frames, camera) for frames in (facing, turned, walked))
    if not before or not after:
        failures.append("no shots of camera %s of the walker before (%i) and after (%i) its turn" % (
            camera, len(before), len(after)))
        return
    changed = differing(pixels(before[-1][1]), pixels(after[0][1])).sum()
    if changed < LEAST_TURN_PIXELS:
        failures.append("%s and %s: the body did not turn with its player: %i pixels differ" % (
            before[-1][1].name, after[0][1].name, changed))
    if moved:
        changed = differing(pixels(after[-1][1]), pixels(moved[-1][1])).sum()
        if changed < LEAST_TURN_PIXELS:
            failures.append("%s and %s: the body did not walk: %i pixels differ" % (
                after[-1][1].name, moved[-1][1].name, changed))


def keep(folder):
    """With TARVEX_KEEP_SAMPLE_RUNS set, keeps a failed run's folders."""
    if os.environ.get("TARVEX_KEEP_SAMPLE_RUNS"):
        kept = Path(tempfile.mkdtemp(prefix="VoJoinedViewKept-"))
        shutil.copytree(folder, kept, dirs_exist_ok=True, ignore=shutil.ignore_patterns("*.u", "Tarvex"))
        print("the runs' folders are kept in %s" % kept)


def walker_in(state_path, log, failures):
    """The watcher's own pawn's frames and the walker's (the first other pawn to come) in a
    state log, the watcher's pawn named by the run's log."""
    seen = pawn_frames(state_path)
    watcher_self = possessed(log)
    others = sorted((min(frames), name) for name, frames in seen.items() if name != watcher_self)
    if watcher_self not in seen or not others:
        failures.append("%s holds pawns %r, the watcher %r" % (state_path.name, sorted(seen), watcher_self))
        return seen.get(watcher_self), {}
    return seen[watcher_self], seen[others[0][1]]


def check_view(shots, empty, walker_seen, failures):
    """Each camera's shots of a run show the walker's body where it stands, turning and walking."""
    facing, turned, walked = turn_and_walk_seen(walker_seen, failures)
    for camera, _, _ in CAMERAS:
        if empty[camera]:
            check_body_drawn(shots, camera, empty[camera], facing, failures)
        check_body_turns(shots, camera, facing, turned, walked, failures)


def play_demo(game, env, failures):
    """Plays the watcher's demo back in its folder with the watcher's cameras; the log it wrote."""
    (game / "Tests" / "play.txt").write_bytes(b"DEMOPLAY %s\r\n" % DEMO.encode())
    (game / "Played").mkdir(exist_ok=True)
    player = subprocess.Popen([str(game / "System" / "Tarvex"), "-EXEC=..\\Tests\\play.txt",
                               "-HARNESSFRAMES=%i" % WATCHER_FRAMES, "-HARNESSSTATE=..\\Logs\\played.txt",
                               "-HARNESSSHOTS=..\\Tests\\view.txt", "-HARNESSSHOTDIR=..\\Played", "-HARNESS",
                               "-HARNESSREALTIME"],
                              cwd=game / "System", env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              text=True, errors="replace")
    finish(player, "demo's playback", failures)
    return log_of(game)


def main():
    program, fixture = sys.argv[1], sys.argv[2]
    missing = missing_parts()
    if missing:
        print("\n".join(missing))
        return 1
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoJoinedView-") as folder:
        games = {name: Path(folder) / name for name in "ABCD"}
        for name, game in games.items():
            sample_game.lay_out(game, program, fixture, on_vulkan=name == "C")
            (game / "Tests" / "walk.txt").write_bytes(recording())
            (game / "Tests" / "view.txt").write_bytes(shot_list())
            (game / "Shots").mkdir(exist_ok=True)
        bind_demo_key(games["C"])
        (games["C"] / "Tests" / "demokey.txt").write_bytes(demo_keys())
        x_server = XServer()
        try:
            state = "-HARNESSSTATE=..\\Logs\\state.txt"
            server, port = start_server(games["A"], [MAP, "-server", "-HARNESSFRAMES=%i" % SERVER_FRAMES, state])
            viewing = ["-HARNESSFRAMES=%i" % WATCHER_FRAMES, state, "-HARNESSSHOTS=..\\Tests\\view.txt",
                       "-HARNESSSHOTDIR=..\\Shots", "-HARNESSREPLAY=..\\Tests\\demokey.txt", "-HARNESS",
                       "-HARNESSREALTIME"]
            env = program_env(x_server.display)
            watcher = subprocess.Popen([str(games["C"] / "System" / "Tarvex"), "127.0.0.1:%i" % port] + viewing,
                                       cwd=games["C"] / "System", env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, text=True, errors="replace")
            if not wait_for_join(games["A"] / "System" / "Tarvex.log", 1, JOIN_SECONDS):
                failures.append("the watcher did not join within %i s" % JOIN_SECONDS)
            walker = start(games["B"], ["127.0.0.1:%i?Name=%s" % (port, WALKER_NAME), "-HARNESSFRAMES=%i" % WALKER_FRAMES, state,
                                        "-HARNESSREPLAY=..\\Tests\\walk.txt"])
            finish(walker, "walker", failures)
            returner = start(games["D"], ["127.0.0.1:%i?Name=%s" % (port, WALKER_NAME),
                                          "-HARNESSFRAMES=%i" % RETURNER_FRAMES])
            for process, name in ((returner, "returner"), (watcher, "watcher"), (server, "server")):
                finish(process, name, failures)
            logs = {name: log_of(game) for name, game in games.items()}
            logs["C played"] = play_demo(games["C"], env, failures)
        finally:
            x_server.close()
        for name, log in logs.items():
            for line in log.splitlines():
                if line.startswith("Critical:") or "Received unwanted function" in line:
                    failures.append("%s logged %r" % (name, line))
        if not re.search(r"^ScriptLog: Demo recording started to %s\.dem$" % DEMO, logs["C"], re.MULTILINE):
            failures.append("the watcher did not record its demo")
        watcher_self, walker_seen = walker_in(games["C"] / "Logs" / "state.txt", logs["C"], failures)
        check_starts_and_names(logs, watcher_self, walker_seen, failures)
        arrived = arrival(games["C"] / "Logs" / "state.txt")
        empty = {camera: empty_shot(games["C"] / "Shots", camera, arrived, walker_seen, failures)
                 for camera, _, _ in CAMERAS}
        check_view(games["C"] / "Shots", empty, walker_seen, failures)
        # The demo shows the room as the watcher saw it, the walker in it.
        _, played_walker = walker_in(games["C"] / "Logs" / "played.txt", logs["C played"], failures)
        check_view(games["C"] / "Played", empty, played_walker, failures)
        if failures:
            for name in ("A", "B", "C", "C played"):
                print("--- %s log\n%s" % (name, logs[name][-4000:]))
            for failure in failures:
                print("FAILED:", failure)
            keep(folder)
            return 1
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
