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
- shots: without a display, `60` draws SampleRoom on Vulkan under xvfb-run on lavapipe and prints
  PNG shots of the room's two cameras and a PNG sequence of the player's view: each a 640 x 480
  PNG (ImageMagick's identify reads it) of a lit room, several colours and far from black;
  `--video 60` keeps the raw video,
  whose frames are not all zero; no run prints a line that reads as a fault;
- serve: `--server PORT` serves SampleRoom, and `--connect 127.0.0.1:PORT` under an X server of
  the test's own joins it: the server logs the login and the join, the client brings SampleRoom
  up and possesses its pawn;
- usage: wrong arguments end with the usage and exit code 2, --play and --connect without a
  display say that they need one.
A missing part of the set-up fails the test, named by the Debian package that brings it.
"""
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

from free_port import free_port  # noqa: E402

LAVAPIPE = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"
FRAMES = "3"
DRAWN_FRAMES = "60"
SCREEN = "1280x1024x24"
# The shots' camera names (the shot list of SampleRoom) and the colours of what they must show.
SHOTS = ("Room", "Mirror")
MIN_COLOURS = 4        # colours covering at least 1% of a shot each
COLOUR_STEP = 32
MIN_MEAN = 30          # of 255: a lit room, not a black frame
JOIN_SECONDS = 120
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
    shutil.copy2(ROOT / "tests" / "tools" / "sample_game.py", tree / "tests" / "tools" / "sample_game.py")
    shutil.copytree(ROOT / "tests" / "Fixture" / "Sample", tree / "tests" / "Fixture" / "Sample")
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


def check_printed_paths(run, game, failures):
    printed = dict(re.findall(r"^(Shot|Frames): +(\S+)", run.stdout, re.MULTILINE))
    shots = re.findall(r"^Shot: +(\S+)$", run.stdout, re.MULTILINE)
    for shot in SHOTS:
        path = game / "Shots" / (shot + ".png")
        if str(path) not in shots:
            failures.append("the demo printed no line \"Shot: %s\":\n%s" % (path, run.stdout))
    frames = sorted((game / "Shots" / "Frames").glob("frame-*.png"))
    if "Frames" not in printed or len(frames) < 2:
        failures.append("no sequence of frames: printed %r, %d files" % (printed.get("Frames"), len(frames)))
    return [game / "Shots" / (shot + ".png") for shot in SHOTS] + frames


def check_shots(tree, build, tools, failures):
    for arguments in ([DRAWN_FRAMES], ["--video", DRAWN_FRAMES]):
        run = run_demo(tree, environment(build, tools), arguments)
        game = build / "SampleGame"
        log = log_of(game)
        name = " ".join(arguments)
        if run.returncode != 0:
            failures.append("%s: the demo ended with %d:\n%s%s\n%s" % (name, run.returncode, run.stdout, run.stderr,
                                                                       log[-3000:]))
            continue
        if not re.search(r"^Init: Vulkan: swapchain ", log, re.MULTILINE):
            failures.append("%s: the run did not draw on Vulkan; the log:\n%s" % (name, log[-3000:]))
        for line in fault_lines(run.stdout + run.stderr):
            failures.append("%s: the demo printed %r" % (name, line))
        for path in check_printed_paths(run, game, failures):
            if path.exists():
                check_lit_picture(path, failures)
        raw = game / "Logs" / "video.raw"
        if arguments[0] == "--video":
            if not raw.exists() or not raw.stat().st_size or not any(raw.read_bytes()[:4 << 20]):
                failures.append("--video: the raw video is missing or black")
        elif raw.exists():
            failures.append("the run without --video left %s" % raw)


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
        """Ends the demo and everything it started."""
        if self.process.poll() is None:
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


def check_serve(tree, build, tools, failures):
    port = free_port()
    server = Demo(tree, environment(build, tools), ["--server", str(port)])
    client = None
    try:
        if not wait_for(lambda: server.has(r"^DevNet: TcpNetDriver on port %d$" % port), JOIN_SECONDS):
            failures.append("the server did not listen on port %d:\n%s" % (port, server.output()[-3000:]))
            return
        with XServer() as screen:
            env = environment(build, tools, screen.display)
            env.update(VK_ICD_FILENAMES=LAVAPIPE, VK_DRIVER_FILES=LAVAPIPE)
            client = Demo(tree, env, ["--connect", "127.0.0.1:%d" % port])
            joined = wait_for(lambda: server.has(r"^DevNet: Join succeeded: ") and
                              client.has(r"^Log: Possessed PlayerPawn: SamplePawn "), JOIN_SECONDS)
            if not joined:
                failures.append("the client did not join:\n--- server\n%s\n--- client\n%s" % (
                    server.output()[-3000:], client.output()[-3000:]))
            for pattern in (r"^DevNet: Login request: [^?]+\?Name=Player\?Class=SampleGame\.SamplePawn$",
                            r"^DevNet: Join succeeded: "):
                if not server.has(pattern):
                    failures.append("the server logged no line like %r" % pattern)
            if not client.has(r"^Log: Bringing Level SampleRoom\.MyLevel up for play"):
                failures.append("the client did not bring SampleRoom up")
            client.stop()
    finally:
        if client:
            client.stop()
        server.stop()


def check_usage(tree, build, tools, failures):
    for arguments in (["--fast"], ["--null", "0"], ["--server"], ["--server", "http"], ["--connect", "nowhere"],
                      ["--play", "extra"], ["3", "4"]):
        run = run_demo(tree, environment(build, tools), arguments, timeout=60)
        if run.returncode != 2 or "usage: scripts/demo" not in run.stderr:
            failures.append("%s: exit code %d, %r" % (arguments, run.returncode, run.stderr))
    for arguments in (["--play"], ["--connect", "127.0.0.1:7777"]):
        run = run_demo(tree, environment(build, tools), arguments, timeout=60)
        if run.returncode != 2 or "needs a display" not in run.stderr:
            failures.append("%s without a display: exit code %d, %r" % (arguments, run.returncode, run.stderr))


WAYS = {"null": check_null, "shots": check_shots, "serve": check_serve, "usage": check_usage}


def missing_parts():
    needs = [("xvfb-run", "xvfb"), ("Xvfb", "xvfb"), ("identify", "imagemagick"), ("convert", "imagemagick")]
    texts = ["%s is missing: install Debian's %s (scripts/setup does)" % (tool, package)
             for tool, package in needs if not shutil.which(tool)]
    if not os.path.exists(LAVAPIPE):
        texts.append("Mesa's lavapipe is missing: install Debian's mesa-vulkan-drivers (scripts/setup does)")
    try:
        import PIL  # noqa: F401
    except ImportError:
        texts.append("PIL is missing: install Debian's python3-pil (scripts/setup does)")
    return texts


def main():
    way, program, fixture = sys.argv[1], sys.argv[2], sys.argv[3]
    failures = missing_parts() if way in ("shots", "serve") else []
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
