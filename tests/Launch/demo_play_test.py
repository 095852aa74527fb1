#!/usr/bin/env python3
"""`scripts/demo --play` played with real input: an X server of the test's own (Xvfb), lavapipe,
and xdotool's key presses in the program's window.

    python3 tests/Launch/demo_play_test.py PROGRAM FIXTURE-FOLDER

The script runs from a copy of the tree whose build step does nothing (demo_test.py's). Once
the window shows the room, the test grabs the screen: the HUD line's yellow text shows; it holds
the forward key, then the right arrow, and grabs it again: the view changed (pixels differ over
a good part of the window).
It opens the console with Tab and types "stat fps": the open line shows under the HUD line;
Enter: the log shows the line the console ran. It opens the console with the tilde key and types "brightness": the player's message
("Brightness level n/10") reaches the log; then "exit": the program ends with exit code 0,
removes Running.ini and logs no Critical line.
A missing part of the set-up fails the test, named by the Debian package that brings it.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from demo_test import LAVAPIPE, Demo, XServer, environment, fake_tree, log_of, wait_for  # noqa: E402

START_SECONDS = 240
HOLD_SECONDS = 1.5
# A changed view: this share of the screen's pixels differ by more than a hair.
MIN_CHANGED = 0.05
# The HUD line's glyphs cover some hundreds of pixels; the console's open line "> stat fps"
# some dozens more.
MIN_HUD_PIXELS = 200
MIN_LINE_PIXELS = 60


def xdotool(display, *arguments):
    return subprocess.run(["xdotool"] + list(arguments), env=dict(os.environ, DISPLAY=display), capture_output=True,
                          text=True, timeout=60)


def grab(display, path):
    """The screen as a PNG file, by ImageMagick's import."""
    subprocess.run(["import", "-window", "root", str(path)], env=dict(os.environ, DISPLAY=display), check=True,
                   capture_output=True, timeout=60)


def changed_share(first, second):
    """The share of the window's pixels (those not black in either grab) that changed."""
    import numpy as np
    from PIL import Image
    with Image.open(first) as a, Image.open(second) as b:
        one = np.asarray(a.convert("RGB"), dtype=np.int32)
        other = np.asarray(b.convert("RGB"), dtype=np.int32)
    window = (one.max(axis=2) > 0) | (other.max(axis=2) > 0)
    changed = np.abs(one - other).max(axis=2) > 8
    return float(changed.sum()) / max(1, int(window.sum()))


def hud_pixels(path):
    """The pixels of the HUD line's yellow (the room shows no such colour)."""
    import numpy as np
    from PIL import Image
    with Image.open(path) as image:
        pixels = np.asarray(image.convert("RGB"), dtype=np.int32)
    return int(((pixels[:, :, 0] > 200) & (pixels[:, :, 1] > 200) & (pixels[:, :, 2] < 80)).sum())


def hold(display, key, seconds):
    xdotool(display, "keydown", key)
    time.sleep(seconds)
    xdotool(display, "keyup", key)


def type_line(display, opener, text):
    xdotool(display, "key", opener)
    time.sleep(0.5)
    xdotool(display, "type", "--delay", "60", text)


def console_line(display, opener, text):
    type_line(display, opener, text)
    xdotool(display, "key", "Return")


def play(tree, build, tools, work, failures):
    game = build / "SampleGame"
    with XServer() as screen:
        env = environment(build, tools, screen.display)
        env.update(VK_ICD_FILENAMES=LAVAPIPE, VK_DRIVER_FILES=LAVAPIPE)
        demo = Demo(tree, env, ["--play"])
        try:
            started = wait_for(lambda: demo.has(r"^Init: Vulkan: swapchain "), START_SECONDS)
            windows = xdotool(screen.display, "search", "--sync", "--onlyvisible", "--name", "Tarvex").stdout.split()
            if not started or not windows:
                failures.append("no window of the room: %r:\n%s" % (windows, demo.output()[-3000:]))
                return
            xdotool(screen.display, "windowfocus", "--sync", windows[0])
            time.sleep(2.0)
            grab(screen.display, work / "before.png")
            hud = hud_pixels(work / "before.png")
            if hud < MIN_HUD_PIXELS:
                failures.append("the HUD line shows %d of its yellow pixels" % hud)
            hold(screen.display, "w", HOLD_SECONDS)
            hold(screen.display, "Right", HOLD_SECONDS)
            time.sleep(0.5)
            grab(screen.display, work / "after.png")
            share = changed_share(work / "before.png", work / "after.png")
            if share < MIN_CHANGED:
                failures.append("walking and turning changed %.3f of the view" % share)
            type_line(screen.display, "Tab", "stat fps")
            time.sleep(0.5)
            grab(screen.display, work / "typing.png")
            typed = hud_pixels(work / "typing.png") - hud
            if typed < MIN_LINE_PIXELS:
                failures.append("the console's open line shows %d yellow pixels more than the HUD" % typed)
            xdotool(screen.display, "key", "Return")
            if not wait_for(lambda: demo.has(r"^\S+: > stat fps$"), 30):
                failures.append("the console did not run \"stat fps\":\n%s" % demo.output()[-3000:])
            console_line(screen.display, "grave", "brightness")
            if not wait_for(lambda: demo.has(r"^\S+: Brightness level \d+/10$"), 30):
                failures.append("\"brightness\" did not reach the player:\n%s" % demo.output()[-3000:])
            console_line(screen.display, "grave", "exit")
            code = demo.wait(60)
            if code is None:
                failures.append("\"exit\" did not end the program:\n%s" % demo.output()[-3000:])
                return
            if code != 0:
                failures.append("the demo ended with %d:\n%s" % (code, demo.output()[-3000:]))
            if (game / "System" / "Running.ini").exists():
                failures.append("Running.ini was left")
            for line in log_of(game).splitlines():
                if line.startswith("Critical:"):
                    failures.append(line)
        finally:
            demo.stop()


def missing_parts():
    needs = [("Xvfb", "xvfb"), ("xdotool", "xdotool"), ("import", "imagemagick")]
    texts = ["%s is missing: install Debian's %s (scripts/setup does)" % (tool, package)
             for tool, package in needs if not shutil.which(tool)]
    if not os.path.exists(LAVAPIPE):
        texts.append("Mesa's lavapipe is missing: install Debian's mesa-vulkan-drivers (scripts/setup does)")
    return texts


def main():
    program, fixture = sys.argv[1], sys.argv[2]
    failures = missing_parts()
    if not failures:
        with tempfile.TemporaryDirectory(prefix="VoDemoPlay-") as folder:
            work = Path(folder)
            tree, build, tools = fake_tree(work, program, fixture)
            play(tree, build, tools, work, failures)
    for failure in failures:
        print("FAILED  " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
