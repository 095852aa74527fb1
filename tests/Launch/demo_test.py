#!/usr/bin/env python3
"""scripts/demo as a newcomer runs it, one way of running at a time.

    python3 tests/Launch/demo_test.py WAY PROGRAM FIXTURE-FOLDER

The demo script builds the program and the fixture packages, lays out the sample game folder and
runs it. This test runs the script itself from a copy of the tree whose build step does nothing
(a `cmake` that only succeeds, a setup that only succeeds) over a build folder that holds the test
build's program and fixture packages; but for a client, which waits in its default local map
while it joins, the copied ini template names a default local map that does not exist, so a run
that passes its map where the program does not look for one fails to start.
WAY is one of:
- null: `--null 3` runs SampleMap headless under the harness to its third frame;
- keep: a second `--null 3` keeps what the player made in the game folder (a save, the key
  bindings of User.ini, a setting of Tarvex.ini, an in-game shot, the pictures of an earlier
  run) and what a developer added beside the sample's files (a map, a localisation file, a
  recording), and lays the sample's packages, maps and files out afresh; a layout on the other device sets its device
  keys in the kept Tarvex.ini and keeps the setting;
- shots: without a display, `150` draws SampleRoom on Vulkan under xvfb-run on lavapipe, replaying
  the recorded walk, and prints, in a folder of the run's own that it names, PNG shots of the
  room's two cameras and a PNG sequence of the player's view: each a 640 x 480 PNG (ImageMagick's
  identify reads it) of a lit room, several colours and far from black, no two frames alike,
  none of them a camera's, the first in the first room and the last looking into the second, a
  dozen of them spread over the walk, none after its end; it leaves no raw video, and at no time does the game folder hold more than a
  frame of one; `--video 30` keeps the raw video, whose frames are not all zero, makes a dozen
  frames too, says that the Mirror shot (frame 50) is not taken, and leaves the first run's
  pictures where they were; no run prints a line that reads as a fault;
- interrupt: `--video 108000` ended by SIGTERM or SIGINT to the script alone while it draws, once
  the Room shot is taken, ends the program with it (which does not say that it lost its X
  server: it ends before that) and leaves no video, whole or partial; it
  still names the game folder, the log and the run's folder, and the Room shot as a PNG file
  there, with no BMP file left; ended while the program starts, it says that no frame of the
  player's view was taken and leaves no empty Frames folder; `--null 108000` ended by SIGTERM
  names its game folder, log and state log;
- serve: `--server 0` serves SampleRoom on a port of the system's choice, which it names once it
  listens; a second `--server` on that port is refused before it touches the running server's
  folder or log; two clients at once under an X server of the test's own, `--connect
  127.0.0.1:PORT` and `--connect 127.0.0.1:PORT --as Second`, join it, each in a folder of its own
  under Clients with a log of its own: the server logs both logins and joins, each client brings
  SampleRoom up and possesses its pawn, and neither is told of another run; SIGTERM to the
  server script's process, as a supervisor ends it, frees the port;
- usage: wrong arguments end with a line naming what was wrong, the usage and exit code 2 before
  anything is laid out (a frame count or port out of range or no number, too many arguments);
  --help exits 0 and says what each way does; --play and --connect without a display say that
  they need one.
A missing part of the set-up fails the test, named by the Debian package that brings it.
"""
import importlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))

LAVAPIPE = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"
FRAMES = "3"
# A run longer than the recorded walk, whose last input is at frame WALK_END: after it the player
# stands still.
DRAWN_FRAMES = "150"
WALK_END = max(int(line.split()[1]) for line in (ROOT / "tests" / "Fixture" / "SampleRecordings" / "roomwalk.txt")
               .read_text().splitlines() if line.startswith("e "))
# A run that ends before the Mirror's shot.
SHORT_FRAMES = "30"
SCREEN = "1280x1024x24"
# The shots' camera names (the shot list of SampleRoom) and the colours of what they must show.
SHOTS = ("Room", "Mirror")
SHOT_FRAMES = (10, 50)
# The harness draws a shot's camera for this many frames before the shot's own.
SHOT_HOLD = 3
# Of the walk's view, the share of the second room's colours: the doorway's glimpse at first, the
# room itself once the player stands in the doorway.
FIRST_ROOM_MOST = 0.05
SECOND_ROOM_LEAST = 0.15
MIN_COLOURS = 4        # colours covering at least 1% of a shot each
COLOUR_STEP = 32
MIN_MEAN = 30          # of 255: a lit room, not a black frame
JOIN_SECONDS = 120
# The most frames the demo takes.
MAX_FRAMES = 108000
# The frames of the player's view the demo makes PNG files of, and the bytes of a raw frame.
SEQUENCE_FRAMES = 12
RAW_FRAME_BYTES = 640 * 480 * 4
# Lines that read as a fault to a newcomer.
FAULT_WORDS = re.compile(r"error|fail|invalid|critical|<\?int\?|warning", re.IGNORECASE)


def fake_tree(work, program, fixture, default_map="NoSuchMap.vxm"):
    """A source tree with the demo script and the sample game's files, and a build folder it skips building."""
    tree = work / "tree"
    (tree / "scripts").mkdir(parents=True)
    for name in ("demo", "common.sh"):
        shutil.copy2(ROOT / "scripts" / name, tree / "scripts" / name)
    (tree / "scripts" / "setup").write_text("exit 0\n")
    (tree / "tests" / "tools").mkdir(parents=True)
    for name in ("sample_game.py", "video_sequence.py"):
        shutil.copy2(ROOT / "tests" / "tools" / name, tree / "tests" / "tools" / name)
    for folder in ("Sample", "SampleRecordings"):
        shutil.copytree(ROOT / "tests" / "Fixture" / folder, tree / "tests" / "Fixture" / folder)
    ini = tree / "tests" / "Fixture" / "Sample" / "Default.ini"
    text = ini.read_bytes()
    assert b"LocalMap=SampleMap.vxm" in text
    ini.write_bytes(text.replace(b"LocalMap=SampleMap.vxm", b"LocalMap=" + default_map.encode()))

    build = work / "build"
    (build / "System").mkdir(parents=True)
    shutil.copy2(program, build / "System" / "Tarvex")
    for folder in ("System", "Maps", "Tests"):
        shutil.copytree(Path(fixture) / "Game" / folder, build / "tests" / "Fixture" / "Game" / folder)
    shutil.copytree(Path(fixture) / "Dialog", build / "tests" / "Fixture" / "Dialog")

    tools = work / "bin"
    tools.mkdir()
    (tools / "cmake").write_text("#!/bin/sh\nexit 0\n")
    (tools / "cmake").chmod(0o755)
    return tree, build, tools


def environment(build, tools, display=None):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR")}
    env.update(TARVEX_DEMO_BUILD=str(build), PATH=str(tools) + os.pathsep + os.environ["PATH"],
               ASAN_OPTIONS="detect_leaks=0")
    if display:
        env["DISPLAY"] = display
    return env


def run_demo(tree, env, arguments, timeout=600):
    return subprocess.run(["bash", str(tree / "scripts" / "demo")] + arguments, env=env, capture_output=True,
                          text=True, timeout=timeout)


def log_of(game):
    path = game / "System" / "Tarvex.log"
    return path.read_bytes().decode("cp1252") if path.exists() else ""


def fault_lines(text):
    """Lines that read as a fault, and start-up lines cut off after "in place of"."""
    return [line for line in text.splitlines() if FAULT_WORDS.search(line) or line.rstrip().endswith(" in place of")]


def check_null(tree, build, tools, failures):
    run = run_demo(tree, environment(build, tools), ["--null", FRAMES], timeout=240)
    log = log_of(build / "SampleGame")
    if run.returncode != 0:
        failures.append("the demo ended with %d:\n%s%s" % (run.returncode, run.stdout, run.stderr))
    if "Bringing Level SampleMap.MyLevel up for play" not in log:
        failures.append("SampleMap was not brought up for play; the log:\n" + log[-3000:])
    if "Harness: run complete at frame " + FRAMES not in log:
        failures.append("the harness did not complete its frames")


# What a player makes in the game folder, by path from it, and the text each holds.
PLAYER_FILES = {
    "Save/Save00.vxs": b"a saved game",
    "System/Shot0000.bmp": b"an in-game shot",
    "Shots/2000-01-01-000000/Room.png": b"an earlier run's picture",
    "Maps/MyRoom.vxm": b"a developer's own map",
    "int/MyGame.int": b"a developer's own localisation",
    "Tests/mywalk.txt": b"a developer's own recording",
}
# The sample's own files, each spoilt before the second run, which must renew them.
SAMPLE_FILES = ("Maps/SampleMap.vxm", "int/GEN_Dialogue.txt", "Tests/roomwalk.txt", "System/SampleGame.u")
BINDING = b"\r\nF5=shot\r\n"
BRIGHTNESS = (b"Brightness=0.5", b"Brightness=0.8")


def check_keep(tree, build, tools, failures):
    game = build / "SampleGame"
    first = run_demo(tree, environment(build, tools), ["--null", FRAMES], timeout=240)
    system = game / "System"
    if first.returncode != 0 or not (system / "Tarvex.ini").exists() or not (system / "User.ini").exists():
        failures.append("the first run made no ini files: %d\n%s%s" % (first.returncode, first.stdout, first.stderr))
        return
    for path, text in PLAYER_FILES.items():
        (game / path).parent.mkdir(parents=True, exist_ok=True)
        (game / path).write_bytes(text)
    with open(system / "User.ini", "ab") as user:
        user.write(BINDING)
    settings = (system / "Tarvex.ini").read_bytes()
    (system / "Tarvex.ini").write_bytes(settings.replace(*BRIGHTNESS))
    for path in SAMPLE_FILES:
        (game / path).write_bytes(b"an old copy")
    second = run_demo(tree, environment(build, tools), ["--null", FRAMES], timeout=240)
    if second.returncode != 0:
        failures.append("the second run ended with %d:\n%s%s" % (second.returncode, second.stdout, second.stderr))
    for path, text in PLAYER_FILES.items():
        if not (game / path).exists() or (game / path).read_bytes() != text:
            failures.append("the second run did not keep %s" % path)
    if BINDING not in (system / "User.ini").read_bytes():
        failures.append("the second run did not keep the key binding added to User.ini")
    if BRIGHTNESS[1] not in (system / "Tarvex.ini").read_bytes():
        failures.append("the second run did not keep the brightness of Tarvex.ini")
    for path in SAMPLE_FILES:
        if (game / path).read_bytes() == b"an old copy":
            failures.append("the second run did not lay %s out afresh" % path)
    sys.path.insert(0, str(tree / "tests" / "tools"))
    import sample_game
    sample_game.lay_out(game, build / "System" / "Tarvex", build / "tests" / "Fixture", on_vulkan=True)
    settings = (system / "Tarvex.ini").read_bytes()
    for line in (b"GameRenderDevice=VulkanDrv.VulkanRenderDevice", b"WindowedRenderDevice=VulkanDrv.VulkanRenderDevice",
                 b"[VulkanDrv.VulkanRenderDevice]", BRIGHTNESS[1]):
        if line not in settings:
            failures.append("a Vulkan layout over the kept Tarvex.ini left it without %r" % line.decode())


def picture(path):
    """The PNG's pixels as RGB, after identify has read it as a 640 x 480 PNG."""
    from PIL import Image
    size = subprocess.run(["identify", "-format", "%m %wx%h", str(path)], capture_output=True, text=True)
    if size.stdout != "PNG 640x480":
        return None, "identify gives %r %s" % (size.stdout, size.stderr)
    with Image.open(path) as image:
        return image.convert("RGB"), None


def check_lit_picture(path, failures):
    image, problem = picture(path)
    if problem:
        failures.append("%s: %s" % (path.name, problem))
        return None
    import numpy as np
    pixels = np.asarray(image, dtype=np.int32)
    # Light falls off smoothly: colours are told apart in steps of 32 a channel.
    steps = pixels // COLOUR_STEP
    keys, counts = np.unique(steps.reshape(-1, 3), axis=0, return_counts=True)
    colours = int((counts * 100 >= pixels.shape[0] * pixels.shape[1]).sum())
    mean = float(pixels.mean())
    if colours < MIN_COLOURS or mean < MIN_MEAN:
        failures.append("%s shows no lit room: %d colours of 1%% or more, mean %.1f" % (path.name, colours, mean))
    return image


def run_folder(run, game, failures):
    """The folder of the run's pictures that the demo printed: one of its own under Shots."""
    printed = re.findall(r"^Pictures: +(\S+)", run.stdout, re.MULTILINE)
    folder = Path(printed[0]) if printed else None
    if not folder or folder.parent != game / "Shots" or not folder.is_dir():
        failures.append("the demo named no folder of the run's own under %s:\n%s" % (game / "Shots", run.stdout))
        return None
    return folder


def check_printed_paths(run, folder, shots, failures):
    """The printed shots and frames; the pictures to look at."""
    printed = dict(re.findall(r"^(Shot|Frames): +(\S+)", run.stdout, re.MULTILINE))
    taken = re.findall(r"^Shot: +(\S+)$", run.stdout, re.MULTILINE)
    for shot in shots:
        if str(folder / (shot + ".png")) not in taken:
            failures.append("the demo printed no line \"Shot: %s\":\n%s" % (folder / (shot + ".png"), run.stdout))
    frames = sorted((folder / "Frames").glob("frame-*.png"))
    if "Frames" not in printed or len(frames) < 2:
        failures.append("no sequence of frames: printed %r, %d files" % (printed.get("Frames"), len(frames)))
    return [folder / (shot + ".png") for shot in shots], frames


def second_room_share(path):
    """The share of the picture in the second room's blues (its walls and ceiling), which the
    first room shows nowhere."""
    import numpy as np
    image, _ = picture(path)
    pixels = np.asarray(image, dtype=np.int32)
    red, green, blue = pixels[:, :, 0], pixels[:, :, 1], pixels[:, :, 2]
    return float(((blue > red + 40) & (blue > green + 20)).mean())


def check_sequence(name, frames, failures, walked_through=False):
    """The frames of the player's view are no camera's and no two are alike: the player walks; a
    walk through the doorway starts in the first room and ends looking into the second."""
    numbers = [int(path.stem.split("-")[1]) for path in frames]
    held = [n for n in numbers for frame in SHOT_FRAMES if frame - SHOT_HOLD <= n <= frame]
    if held:
        failures.append("%s: frames %s show a camera of the shot list, not the player's view" % (name, held))
    contents = {path.read_bytes() for path in frames}
    if len(contents) != len(frames):
        failures.append("%s: %d of the %d frames are alike" % (name, len(frames) - len(contents), len(frames)))
    if walked_through and max(numbers, default=0) > WALK_END:
        failures.append("%s: frames %s come after the walk's end at frame %d" % (
            name, [n for n in numbers if n > WALK_END], WALK_END))
    if walked_through and frames:
        first, last = second_room_share(frames[0]), second_room_share(frames[-1])
        if first > FIRST_ROOM_MOST or last < SECOND_ROOM_LEAST:
            failures.append("%s: the walk shows %.3f of the second room at first and %.3f at last" % (name, first, last))


class DiskWatch:
    """The most bytes that files other than pictures held under a folder while it ran, sampled
    from a thread of its own."""

    def __init__(self, folder):
        self.folder, self.most, self.done = folder, 0, threading.Event()
        self.thread = threading.Thread(target=self._watch, daemon=True)
        self.thread.start()

    def _held(self):
        held = 0
        for path in self.folder.rglob("*"):
            try:
                if path.suffix not in (".png", ".bmp") and path.is_file():
                    held += path.stat().st_size
            except OSError:
                pass
        return held

    def _watch(self):
        while not self.done.wait(0.05):
            self.most = max(self.most, self._held())

    def stop(self):
        self.done.set()
        self.thread.join()
        return self.most


def check_shots(tree, build, tools, failures):
    game = build / "SampleGame"
    earlier = []
    # The first run takes both shots; the second ends before the Mirror's frame.
    for arguments, shots in (([DRAWN_FRAMES], SHOTS), (["--video", SHORT_FRAMES], SHOTS[:1])):
        watch = DiskWatch(game / "Shots")
        run = run_demo(tree, environment(build, tools), arguments)
        held = watch.stop()
        if arguments[0] != "--video" and held > RAW_FRAME_BYTES:
            failures.append("%s: the run held %d bytes of raw video on disk, more than a frame" % (
                " ".join(arguments), held))
        log = log_of(game)
        name = " ".join(arguments)
        if run.returncode != 0:
            failures.append("%s: the demo ended with %d:\n%s%s\n%s" % (name, run.returncode, run.stdout, run.stderr,
                                                                       log[-3000:]))
            continue
        if not re.search(r"^Init: Vulkan: swapchain ", log, re.MULTILINE):
            failures.append("%s: the run did not draw on Vulkan; the log:\n%s" % (name, log[-3000:]))
        if "Harness: 4 input events" not in log:
            failures.append("%s: the run replayed no walk; the log:\n%s" % (name, log[-3000:]))
        for line in fault_lines(run.stdout + run.stderr):
            failures.append("%s: the demo printed %r" % (name, line))
        folder = run_folder(run, game, failures)
        if not folder:
            continue
        pictures, frames = check_printed_paths(run, folder, shots, failures)
        for path in pictures + frames:
            if path.exists():
                check_lit_picture(path, failures)
        check_sequence(name, frames, failures, walked_through=arguments == [DRAWN_FRAMES])
        if len(frames) != SEQUENCE_FRAMES:
            failures.append("%s: %d frames of the player's view, not %d" % (name, len(frames), SEQUENCE_FRAMES))
        for picture in earlier:
            if not picture.exists():
                failures.append("%s: the earlier run's %s is gone" % (name, picture))
        earlier = [path for path in pictures + frames if path.exists()]
        raws = sorted(str(path) for path in game.rglob("*.raw*"))
        raw = folder / "video.raw"
        if arguments[0] == "--video":
            if not raw.exists() or not raw.stat().st_size or not any(raw.read_bytes()[:4 << 20]):
                failures.append("--video: the raw video is missing or black")
            if "Shot:         Mirror not taken: its frame 50 is past the run's %s frames" % SHORT_FRAMES not in run.stdout:
                failures.append("%s: the demo did not say that the Mirror shot was not taken:\n%s" % (name, run.stdout))
            if raws != [str(raw)]:
                failures.append("%s: raw video files %s" % (name, raws))
        elif raws:
            failures.append("the run without --video left %s" % raws)


def group_is_gone(group):
    try:
        os.killpg(group, 0)
    except ProcessLookupError:
        return True
    return False


def programs_of(game):
    """The processes that run the game folder's program."""
    program = str(game / "System" / "Tarvex")
    found = []
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and os.readlink(entry / "exe") == program:
                found.append(int(entry.name))
        except OSError:
            pass
    return found


def check_early_interrupt(tree, build, tools, failures):
    """Ended while the program starts, before the first frame of the sequence: the run says that
    no frame of the player's view was taken, and leaves no empty Frames folder."""
    game = build / "SampleGame"
    demo = Demo(tree, environment(build, tools), [str(MAX_FRAMES)])
    try:
        if not wait_for(lambda: programs_of(game), JOIN_SECONDS):
            failures.append("early: the program did not start:\n%s" % demo.output()[-3000:])
            return
        os.kill(demo.process.pid, signal.SIGTERM)
        if demo.wait(60) is None:
            failures.append("early: the demo did not end")
            return
        if not re.search(r"^Frames: +none taken: the run stopped at frame \d+, before frame \d+, the first of them$",
                         demo.output(), re.MULTILINE):
            failures.append("early: the run did not say that no frame was taken:\n%s" % demo.output()[-3000:])
        empty = [str(path) for path in game.glob("Shots/*/Frames") if not any(path.iterdir())]
        if empty:
            failures.append("early: the run left the empty %s" % empty)
    finally:
        demo.stop()


def check_interrupt(tree, build, tools, failures):
    game = build / "SampleGame"
    check_early_interrupt(tree, build, tools, failures)
    for stop in (signal.SIGTERM, signal.SIGINT):
        demo = Demo(tree, environment(build, tools), ["--video", str(MAX_FRAMES)])
        try:
            drawing = wait_for(lambda: any(path.stat().st_size for path in game.glob("Shots/*/video.raw*")) and
                               re.search(r"Harness: screenshot \S*Room\.bmp at frame ", log_of(game)), JOIN_SECONDS)
            if not drawing:
                failures.append("%s: no video was being written:\n%s" % (stop.name, demo.output()[-3000:]))
                continue
            # The script alone, as a supervisor or the terminal's Ctrl+C in a shell of its own ends it.
            os.kill(demo.process.pid, stop)
            code = demo.wait(60)
            if code is None:
                failures.append("%s: the demo did not end" % stop.name)
                continue
            if not wait_for(lambda: not programs_of(game), 30):
                failures.append("%s: the program outlived the demo" % stop.name)
            lost = [line for line in (demo.output() + log_of(game)).splitlines() if "X server is lost" in line]
            if lost:
                failures.append("%s: the interrupted program says it lost its display: %r" % (stop.name, lost))
            left = sorted(str(path) for path in game.rglob("*.raw*"))
            if left:
                failures.append("%s: the interrupted run left %s" % (stop.name, left))
            check_interrupted_report(stop.name, demo.output(), game, failures)
        finally:
            demo.stop()
    demo = Demo(tree, environment(build, tools), ["--null", str(MAX_FRAMES)])
    try:
        if not wait_for(lambda: "Bringing Level SampleMap.MyLevel up for play" in log_of(game), JOIN_SECONDS):
            failures.append("--null: the map did not come up:\n%s" % demo.output()[-3000:])
            return
        os.kill(demo.process.pid, signal.SIGTERM)
        if demo.wait(60) is None:
            failures.append("--null: the demo did not end")
            return
        check_named_paths("--null", demo.output(), (("Game folder", game), ("Log", game / "System" / "Tarvex.log"),
                                                    ("State log", game / "Logs" / "state.txt")), failures)
    finally:
        demo.stop()


def check_named_paths(name, output, paths, failures):
    """The demo's lines naming each path by its label."""
    for label, path in paths:
        if not re.search(r"^%s: +%s$" % (label, re.escape(str(path))), output, re.MULTILINE):
            failures.append("%s: the interrupted run did not name its %s:\n%s" % (name, label, output[-3000:]))


def check_interrupted_report(name, output, game, failures):
    """An interrupted run names its files as a whole one does, its shots made PNG files."""
    check_named_paths(name, output, (("Game folder", game), ("Log", game / "System" / "Tarvex.log")), failures)
    folders = re.findall(r"^Pictures: +(\S+)", output, re.MULTILINE)
    if not folders:
        failures.append("%s: the interrupted run named no folder of its pictures" % name)
        return
    room = Path(folders[-1]) / "Room.png"
    if not re.search(r"^Shot: +%s$" % re.escape(str(room)), output, re.MULTILINE) or not room.exists():
        failures.append("%s: the interrupted run did not make and name %s:\n%s" % (name, room, output[-3000:]))
    bitmaps = sorted(str(path) for path in (game / "Shots").rglob("*.bmp"))
    if bitmaps:
        failures.append("%s: the interrupted run left %s" % (name, bitmaps))


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.5)
    return False


class Demo:
    """scripts/demo running in a session of its own, its output (the log's lines) gathered as it comes."""

    def __init__(self, tree, env, arguments):
        self.process = subprocess.Popen(["bash", str(tree / "scripts" / "demo")] + arguments, env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                                        start_new_session=True)
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n"))

    def output(self):
        return "\n".join(self.lines)

    def has(self, pattern):
        return re.search(pattern, self.output(), re.MULTILINE) is not None

    def wait(self, seconds):
        """The exit code, or None when it did not end in time."""
        try:
            code = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None
        self.reader.join()
        return code

    def stop(self):
        """Ends the demo, which ends what it started, and then whatever is left of its group."""
        if self.process.poll() is None:
            self.process.terminate()
            self.wait(30)
        if not group_is_gone(self.process.pid):
            os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()
        self.reader.join()


class XServer:
    """An X server of the test's own (Xvfb) on a free display number."""

    def __enter__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", SCREEN, "-nolisten", "tcp"],
                                        pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            self.display = ":" + pipe.readline().strip()
        return self

    def __exit__(self, *unused):
        self.process.terminate()
        self.process.wait()


def port_is_free(port):
    import socket
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        try:
            probe.bind(("0.0.0.0", port))
        except OSError:
            return False
    return True


SERVING = re.compile(r"^Serving SampleRoom on UDP port (\d+); the log is (.+)$", re.MULTILINE)
LISTENING = re.compile(r"^DevNet: TcpNetDriver on port (\d+)$", re.MULTILINE)
# The folder of a named client, and the name it joins as.
CLIENT_NAME = "Second"


def check_second_server(tree, build, tools, port, failures):
    """A second server on the running one's port is refused before it touches the running
    server's folder or log."""
    log = build / "SampleServer" / "System" / "Tarvex.log"
    before = log.read_bytes()
    second = run_demo(tree, environment(build, tools), ["--server", str(port)], timeout=120)
    if second.returncode != 1 or "scripts/demo: UDP port %d is in use" % port not in second.stderr:
        failures.append("a second server on port %d: exit code %d, %r" % (port, second.returncode, second.stderr))
    if "Serving" in second.stdout:
        failures.append("the refused second server said it serves: %r" % second.stdout)
    if not log.read_bytes().startswith(before):
        failures.append("the refused second server started the running server's log over")


def client_log_path(client):
    found = re.search(r"^Log: +(/\S+)$", client.output(), re.MULTILINE)
    return Path(found.group(1)) if found else None


def check_two_clients(tree, build, tools, server, port, failures):
    """Two clients at once, one in a new folder and one named, each join and keep a log of
    their own; neither is told that a run did not exit cleanly."""
    with XServer() as screen:
        env = environment(build, tools, screen.display)
        env.update(VK_ICD_FILENAMES=LAVAPIPE, VK_DRIVER_FILES=LAVAPIPE)
        address = "127.0.0.1:%d" % port
        clients = [Demo(tree, env, ["--connect", address]), Demo(tree, env, ["--connect", address, "--as", CLIENT_NAME])]
        try:
            joined = wait_for(lambda: len(re.findall(r"^DevNet: Join succeeded: ", server.output(), re.MULTILINE)) >= 2
                              and all(client.has(r"^Log: Possessed PlayerPawn: SamplePawn ") for client in clients),
                              JOIN_SECONDS)
            if not joined:
                failures.append("the clients did not both join:\n--- server\n%s\n--- clients\n%s\n---\n%s" % (
                    server.output()[-3000:], clients[0].output()[-3000:], clients[1].output()[-3000:]))
            for pattern in (r"^DevNet: Login request: [^?]+\?Name=Player\?Class=SampleGame\.SamplePawn$",
                            r"^DevNet: Login request: [^?]+\?Name=%s\?" % CLIENT_NAME, r"^DevNet: Join succeeded: "):
                if not server.has(pattern):
                    failures.append("the server logged no line like %r" % pattern)
            logs = [client_log_path(client) for client in clients]
            if None in logs or logs[0] == logs[1]:
                failures.append("the clients do not name logs of their own: %r" % logs)
                return
            if logs[1] != build / "Clients" / CLIENT_NAME / "System" / "Tarvex.log" or logs[0].parents[2] != build / "Clients":
                failures.append("the clients' folders are not under Clients: %r" % logs)
            for path in logs:
                text = path.read_bytes().decode("cp1252") if path.exists() else ""
                for line in ("Log: Bringing Level SampleRoom.MyLevel up for play", "Log: Possessed PlayerPawn"):
                    if line not in text:
                        failures.append("%s lacks %r" % (path, line))
                if "Running.ini" in text:
                    failures.append("%s speaks of another run: %r" % (path, [
                        line for line in text.splitlines() if "Running.ini" in line]))
        finally:
            for client in clients:
                client.stop()


def check_serve(tree, build, tools, failures):
    server = Demo(tree, environment(build, tools), ["--server", "0"])
    try:
        if not wait_for(lambda: SERVING.search(server.output()), JOIN_SECONDS):
            failures.append("the server did not say that it serves:\n%s" % server.output()[-3000:])
            return
        port = int(SERVING.search(server.output()).group(1))
        listening = LISTENING.search(server.output())
        if not listening or int(listening.group(1)) != port or listening.start() > SERVING.search(server.output()).start():
            failures.append("the Serving line does not follow the server's listening on port %d:\n%s" % (
                port, server.output()[-3000:]))
        check_second_server(tree, build, tools, port, failures)
        check_two_clients(tree, build, tools, server, port, failures)
        # A supervisor ends the script's own process, not its process group.
        server.process.send_signal(signal.SIGTERM)
        if server.wait(60) is None or not wait_for(lambda: port_is_free(port), 30):
            failures.append("ending the server script left UDP port %d taken" % port)
    finally:
        server.stop()


# Wrong arguments and what the error line must name.
WRONG_ARGUMENTS = (
    (["--fast"], "unknown option '--fast'"),
    (["--null", "0"], "FRAMES must be a whole number from 1 to 108000, not '0'"),
    (["99999999999999999999"], "FRAMES must be a whole number from 1 to 108000, not '99999999999999999999'"),
    (["108001"], "FRAMES must be a whole number from 1 to 108000, not '108001'"),
    (["--video", "-5"], "FRAMES must be a whole number from 1 to 108000, not '-5'"),
    (["3", "4"], "one FRAMES at most, not '3 4'"),
    (["--server"], "--server takes one PORT"),
    (["--server", "http"], "the PORT of --server must be a whole number from 0 to 65535, not 'http'"),
    (["--server", "99999999999999999999"],
     "the PORT of --server must be a whole number from 0 to 65535, not '99999999999999999999'"),
    (["--server", "65536"], "the PORT of --server must be a whole number from 0 to 65535, not '65536'"),
    (["--server", "00"], "the PORT of --server must be a whole number from 0 to 65535, not '00'"),
    (["--connect", "127.0.0.1:0"], "the PORT of --connect must be a whole number from 1 to 65535, not '127.0.0.1:0'"),
    (["--connect", "127.0.0.1:7777", "--as"], "--connect takes one HOST:PORT and at most --as NAME"),
    (["--connect", "127.0.0.1:7777", "--with", "Bob"], "--connect takes one HOST:PORT and at most --as NAME"),
    (["--connect", "127.0.0.1:7777", "--as", "../Bob"],
     "NAME must be 1 to 20 letters, digits, '-' or '_', not '../Bob'"),
    (["--connect", "nowhere"], "--connect takes HOST:PORT (such as 127.0.0.1:7777), not 'nowhere'"),
    (["--connect", "127.0.0.1:70000"],
     "the PORT of --connect must be a whole number from 1 to 65535, not '127.0.0.1:70000'"),
    (["--play", "extra"], "--play takes no arguments, not 'extra'"),
)
# What --help says of each way.
HELP_WORDS = ("--video", "--null", "--play", "--server PORT", "--connect HOST:PORT", "raw video", "headless",
              "dedicated server", "joins", "FRAMES is a whole number from 1 to 108000")


def check_usage(tree, build, tools, failures):
    for arguments, reason in WRONG_ARGUMENTS:
        run = run_demo(tree, environment(build, tools), arguments, timeout=60)
        first = run.stderr.splitlines()[0] if run.stderr else ""
        if run.returncode != 2 or first != "scripts/demo: " + reason or "usage: scripts/demo" not in run.stderr:
            failures.append("%s: exit code %d, %r" % (arguments, run.returncode, run.stderr))
    if (build / "SampleGame").exists() or (build / "SampleServer").exists():
        failures.append("a refused run laid a game folder out")
    run = run_demo(tree, environment(build, tools), ["--help"], timeout=60)
    missing = [word for word in HELP_WORDS if word not in run.stdout]
    if run.returncode != 0 or missing or run.stderr:
        failures.append("--help: exit code %d, lacks %s:\n%s%s" % (run.returncode, missing, run.stdout, run.stderr))
    for arguments in (["--play"], ["--connect", "127.0.0.1:7777"]):
        run = run_demo(tree, environment(build, tools), arguments, timeout=60)
        if run.returncode != 2 or "needs a display" not in run.stderr:
            failures.append("%s without a display: exit code %d, %r" % (arguments, run.returncode, run.stderr))


WAYS = {"null": check_null, "keep": check_keep, "shots": check_shots, "interrupt": check_interrupt,
        "serve": check_serve, "usage": check_usage}


# What drawing on lavapipe under xvfb-run takes, and the Debian package of each.
DRAWING_TOOLS = (("xvfb-run", "xvfb"), ("Xvfb", "xvfb"), ("identify", "imagemagick"), ("convert", "imagemagick"))
PICTURE_MODULES = (("PIL", "python3-pil"),)


def missing_parts(tools=DRAWING_TOOLS, modules=PICTURE_MODULES):
    """What the set-up lacks of the tools, lavapipe and the python modules, a line naming the
    Debian package of each."""
    texts = ["%s is missing: install Debian's %s (scripts/setup does)" % (tool, package)
             for tool, package in tools if not shutil.which(tool)]
    if not os.path.exists(LAVAPIPE):
        texts.append("Mesa's lavapipe is missing: install Debian's mesa-vulkan-drivers (scripts/setup does)")
    for module, package in modules:
        try:
            importlib.import_module(module)
        except ImportError:
            texts.append("%s is missing: install Debian's %s (scripts/setup does)" % (module, package))
    return texts


def main():
    way, program, fixture = sys.argv[1], sys.argv[2], sys.argv[3]
    failures = missing_parts() if way in ("shots", "interrupt", "serve") else []
    if not failures:
        with tempfile.TemporaryDirectory(prefix="VoDemoTest-") as folder:
            work = Path(folder)
            tree, build, tools = fake_tree(work, program, fixture,
                                           "SampleMap.vxm" if way == "serve" else "NoSuchMap.vxm")
            WAYS[way](tree, build, tools, failures)
    for failure in failures:
        print("FAILED  " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
