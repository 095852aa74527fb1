#!/usr/bin/env python3
"""Mouse look in the program's window, as a player drives it: an X server of the test's own
(Xvfb) with a window manager (openbox), Vulkan on Mesa's lavapipe, and xdotool's mouse.

    mouse_look_test.py TARVEX FIXTURE

Each run plays SampleRoom in a copy of the sample game folder (tests/tools/sample_game.py
--vulkan) and grabs the screen before and after the mouse moves; the view turned when a good
share of the window's pixels changed, and stood when next to none did.
- as the sample game ships (CaptureMouse off): the mouse is free, so moving it leaves the view
  as it was; moved with the left button held it turns the view;
- with CaptureMouse on: once the window manager has given the window its focus, with no click,
  moving the mouse turns the view; while another window (xlogo) has the focus it does not, and
  once the program's window has it back it does again.
Each run ends on its close button's message with exit code 0.
A missing part of the set-up fails the test, named by the Debian package that brings it.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tools"))
sys.path.insert(0, str(Path(__file__).resolve().parent))

import sample_game  # noqa: E402
from sample_game_test import Failures, copy_of, log_lines, report  # noqa: E402
from window_life_test import LAVAPIPE, XServer, ask_to_close, program_env, start  # noqa: E402

MAP = "SampleRoom"
WAIT_SECONDS = 60
# A turned view: this share of the window's pixels differ by more than a hair; a view that
# stood: below the still share.
MIN_TURNED = 0.05
MAX_STILL = 0.005
# One sweep: this many relative moves of this many pixels, a frame or two apart.
SWEEP_STEPS = 20
SWEEP_PIXELS = 20


def missing_parts():
    needs = [("Xvfb", "xvfb"), ("openbox", "openbox"), ("xdotool", "xdotool"), ("import", "imagemagick"),
             ("xlogo", "x11-apps")]
    texts = ["%s is missing: install Debian's %s (scripts/setup does)" % (tool, package)
             for tool, package in needs if not shutil.which(tool)]
    if not os.path.exists(LAVAPIPE):
        texts.append("Mesa's lavapipe is missing: install Debian's mesa-vulkan-drivers (scripts/setup does)")
    return texts


class Desktop:
    """Xvfb with openbox on it; xdotool and screen grabs there."""

    def __init__(self):
        self.server = XServer()
        self.env = dict(os.environ, DISPLAY=self.server.display)
        self.manager = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def close(self):
        self.manager.terminate()
        self.manager.wait()
        self.server.close()

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool"] + [str(a) for a in arguments], env=self.env, capture_output=True,
                              text=True, timeout=60).stdout.split()

    def grab(self, path):
        subprocess.run(["import", "-window", "root", str(path)], env=self.env, check=True, capture_output=True,
                       timeout=60)

    def wait_for_focus(self, window):
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            if self.xdotool("getwindowfocus") == [str(window)]:
                return True
            time.sleep(0.2)
        return False

    def sweep(self, button=None):
        """Moves the mouse to the right in steps, with the button held when one is named."""
        if button:
            self.xdotool("mousedown", button)
            time.sleep(0.3)
        for _ in range(SWEEP_STEPS):
            self.xdotool("mousemove_relative", "--", SWEEP_PIXELS, 0)
            time.sleep(0.05)
        if button:
            self.xdotool("mouseup", button)
        time.sleep(0.5)


def changed_share(first, second):
    """The share of the window's pixels (those not black in either grab) that changed."""
    from PIL import Image, ImageChops
    with Image.open(first) as a, Image.open(second) as b:
        one, other = a.convert("RGB"), b.convert("RGB")
    lit = ImageChops.lighter(one, other).convert("L").point(lambda v: 255 if v > 0 else 0)
    changed = ImageChops.difference(one, other).convert("L").point(lambda v: 255 if v > 8 else 0)
    window = lit.histogram()[255]
    return changed.histogram()[255] / max(1, window)


class Run:
    """The program playing the map on the desktop, its window found and in focus."""

    def __init__(self, desktop, system, failures, name):
        self.desktop, self.system, self.failures, self.name = desktop, system, failures, name
        self.process = start(system, program_env(desktop.server.display), [MAP])
        self.window = self.wait_for_window()
        self.shots = 0

    def wait_for_window(self):
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline and self.process.poll() is None:
            if any(line.startswith("Init: Vulkan: swapchain ") for line in log_lines(self.system)):
                found = self.desktop.xdotool("search", "--onlyvisible", "--name", "Tarvex")
                if found:
                    return int(found[0])
            time.sleep(0.2)
        self.failures.check(False, "%s: no window of the room:\n%s" % (
            self.name, "\n".join(log_lines(self.system)[-20:])))
        return None

    def shot(self):
        self.shots += 1
        path = self.system.parent / ("shot-%02d.png" % self.shots)
        self.desktop.grab(path)
        return path

    def expect(self, turned, what, move):
        """Grabs, moves, grabs again: the view turned (or stood) as expected."""
        time.sleep(1.0)
        before = self.shot()
        move()
        share = changed_share(before, self.shot())
        good = share >= MIN_TURNED if turned else share <= MAX_STILL
        self.failures.check(good, "%s: %s changed %.3f of the view" % (self.name, what, share))

    def finish(self):
        if self.window is not None:
            ask_to_close(self.desktop.server.display, self.window)
        try:
            code = self.process.wait(WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            code = "hung"
        self.failures.check(code == 0, "%s: exit code %s\n%s" % (
            self.name, code, "\n".join(log_lines(self.system)[-20:])))


def free_mouse(desktop, system, failures):
    run = Run(desktop, system, failures, "as shipped")
    try:
        if run.window is None:
            return
        failures.check(desktop.wait_for_focus(run.window), "as shipped: the window never had the focus")
        desktop.xdotool("mousemove", "--window", run.window, 100, 240)
        run.expect(False, "moving the free mouse", desktop.sweep)
        run.expect(True, "moving the mouse with its left button held", lambda: desktop.sweep(button=1))
    finally:
        run.finish()


def captured_mouse(desktop, system, failures):
    ini = system / "Default.ini"
    text = ini.read_bytes()
    assert b"[ZivAru.WindowsClient]\r\n" in text
    ini.write_bytes(text.replace(b"[ZivAru.WindowsClient]\r\n", b"[ZivAru.WindowsClient]\r\nCaptureMouse=True\r\n"))
    run = Run(desktop, system, failures, "with CaptureMouse")
    other = subprocess.Popen(["xlogo", "-geometry", "200x200+0+0"], env=desktop.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        if run.window is None:
            return
        logo = None
        deadline = time.monotonic() + WAIT_SECONDS
        while logo is None and time.monotonic() < deadline:
            found = desktop.xdotool("search", "--onlyvisible", "--name", "xlogo")
            logo = int(found[0]) if found else None
            time.sleep(0.2)
        desktop.xdotool("windowactivate", "--sync", run.window)
        failures.check(desktop.wait_for_focus(run.window), "with CaptureMouse: the window never had the focus")
        run.expect(True, "moving the mouse once the window had the focus", desktop.sweep)
        if logo is None:
            failures.check(False, "with CaptureMouse: xlogo showed no window")
            return
        desktop.xdotool("windowactivate", "--sync", logo)
        run.expect(False, "moving the mouse while another window had the focus", desktop.sweep)
        desktop.xdotool("windowactivate", "--sync", run.window)
        failures.check(desktop.wait_for_focus(run.window), "with CaptureMouse: the window never had the focus back")
        run.expect(True, "moving the mouse once the window had the focus back", desktop.sweep)
    finally:
        other.terminate()
        other.wait()
        run.finish()


def main(arguments):
    tarvex, fixture = arguments
    failures = Failures()
    for text in missing_parts():
        failures.check(False, text)
    if failures.texts:
        report(failures, Path(tempfile.gettempdir()), "VoMouseLookKept-")
        return 1
    with tempfile.TemporaryDirectory(prefix="VoMouseLook-") as folder:
        work = Path(folder)
        game = sample_game.lay_out(work / "game", tarvex, fixture, on_vulkan=True)
        for name, case in (("free", free_mouse), ("captured", captured_mouse)):
            desktop = Desktop()
            try:
                case(desktop, copy_of(game, name), failures)
            finally:
                desktop.close()
        report(failures, work, "VoMouseLookKept-")
    return 1 if failures.texts else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
