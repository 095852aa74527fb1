#!/usr/bin/env python3
"""The program's window on an X server of the test's own (Xvfb), on the Vulkan device (Mesa's
lavapipe alone) and on the null device: closing the window, and a fatal error mid-run.

    window_life_test.py [--managed] TARVEX FIXTURE

Each run plays SampleMap in a copy of the sample game folder (tests/tools/sample_game.py, with
--vulkan for the Vulkan runs), working directory System, with no frame limit:
- closed: once the game engine is up the test asks the window to close as a window manager
  does (a WM_DELETE_WINDOW client message). The run exits 0, removes Running.ini, closes its
  viewport and logs to its last line ("Log file closed"), with no Critical line;
- fatal: a start-up file gives the command DEBUG CRASH, a fatal error raised on the running device.
  The error's message box is closed the same way; the run exits 1, shows the error's own text
  once on standard error, logs it, shuts down after the error without a second fault and logs
  to its last line;
- display lost (null device): the same error, but the X server of its own goes while the box is
  up. The box is shown from a child process that Xlib then ends: the run still ends as a fatal
  one does, and nothing of the child's end reaches the log or standard error (no sanitizer
  report, one closing line);
- destroyed: once the game engine is up another client destroys the window (`xdotool
  windowclose`). The run ends as a closed one does: exit 0, Running.ini removed, the viewport
  closed, the log to its last line, no Critical line;
- X server lost: once the game engine is up the X server of its own goes. The run logs the lost
  connection and ends with exit 0, Running.ini removed and the log to its last line, no
  Critical line and no sanitizer report.
With --managed the X server has a window manager (openbox), which puts the window in a frame of
its own and keeps its state; the window is destroyed from outside (`xdotool windowclose`) once
the manager has framed it, and the run must end as a destroyed one does without a manager. A
stop signal then ends it too: the run may not wait for the gone window.
A missing part of the set-up fails the test, named by the Debian package that brings it.
"""
import ctypes
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tools"))
sys.path.insert(0, str(Path(__file__).resolve().parent))

import sample_game  # noqa: E402
from sample_game_test import Failures, copy_of, in_order, log_lines, report  # noqa: E402

LAVAPIPE = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"
RUN = ["SampleMap"]
CRASH_FILE = "EXEC=..\\Tests\\crash.txt"
ERROR_TEXT = "Tarvex crashed at your request"
WAIT_SECONDS = 60


def missing_parts(managed=False):
    """What the set-up lacks, as lines naming the Debian package of each."""
    needs = [(shutil.which("Xvfb"), "Xvfb", "xvfb"), (shutil.which("xwininfo"), "xwininfo", "x11-utils"),
             (shutil.which("xdotool"), "xdotool", "xdotool"),
             (os.path.exists(LAVAPIPE), "Mesa's lavapipe (%s)" % LAVAPIPE, "mesa-vulkan-drivers")]
    if managed:
        needs += [(shutil.which("openbox"), "openbox", "openbox"), (shutil.which("xprop"), "xprop", "x11-utils")]
    return ["%s is missing: install Debian's %s (scripts/setup does)" % (what, package)
            for present, what, package in needs if not present]


class XServer:
    """An Xvfb on a display it chooses itself (-displayfd), ended with the test."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                         "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            self.display = ":" + numbers.readline().strip()

    def close(self):
        self.process.terminate()
        self.process.wait()


class XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessage), ("pad", ctypes.c_long * 24)]


# An X error while asking: the window went between being listed and being asked (the program
# ending, or its message box closing). Xlib's own handler would end the test; there is nothing
# left to close, and the next listing shows what is there now.
X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
IGNORE_X_ERROR = X_ERROR_HANDLER(lambda display, error: 0)


def ask_to_close(display_name, window):
    """Sends the window the WM_DELETE_WINDOW message a window manager sends for its close button."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XSetErrorHandler.restype = X_ERROR_HANDLER
    x11.XSetErrorHandler.argtypes = [X_ERROR_HANDLER]
    x11.XSetErrorHandler(IGNORE_X_ERROR)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)


def shown_windows(env):
    """The viewable top-level windows with a title: on the test's own X server only the program
    shows any (its message box sets no _NET_WM_PID, so its process id would not find it)."""
    listed = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True).stdout
    shown = []
    for window in re.findall(r"^\s+(0x[0-9a-f]+) \"", listed, re.M):
        state = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True).stdout
        if "Map State: IsViewable" in state:
            shown.append(int(window, 16))
    return shown


def handle_windows_until_exit(env, process, ready, handle):
    """Waits for ready() and a window, hands each window the process shows to handle until it
    ends; its exit code."""
    deadline = time.monotonic() + WAIT_SECONDS
    handled = set()
    while process.poll() is None and time.monotonic() < deadline:
        if ready():
            for window in shown_windows(env):
                if window not in handled:
                    handle(window)
                    handled.add(window)
        time.sleep(0.2)
    if process.poll() is None:
        process.kill()
        process.wait()
        return "hung"
    return process.returncode


def program_env(display):
    """The program's environment on the test's X server: lavapipe alone, no leak report."""
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER")}
    env.update(DISPLAY=display, VK_ICD_FILENAMES=LAVAPIPE, VK_DRIVER_FILES=LAVAPIPE, ASAN_OPTIONS="detect_leaks=0")
    return env


def start(system, env, args):
    """The program started in System with args, its output in the run folder's two files."""
    with open(system.parent / "stdout.txt", "wb") as out, open(system.parent / "stderr.txt", "wb") as err:
        return subprocess.Popen([str(system / "Tarvex")] + args, cwd=system, env=env, stdout=out, stderr=err,
                                stdin=subprocess.DEVNULL)


def run_and_close(system, display, args, ready):
    env = program_env(display)
    process = start(system, env, args)
    return handle_windows_until_exit(env, process, lambda: ready(log_lines(system)),
                                     lambda window: ask_to_close(display, window))


def check_log_complete(failures, name, system, lines):
    """The log to its last line, no second fault, no crash dump."""
    failures.check(not list(system.glob("*.dmp")), "%s: the program wrote a crash dump" % name)
    # The name table is gone by the last line: its category reads "Uninitialized".
    failures.check(lines and lines[-1].startswith("Uninitialized: Log file closed, "),
                   "%s: the log ends with %r" % (name, lines[-1] if lines else None))
    for line in lines:
        failures.check("General protection fault" not in line and "Error reentered" not in line,
                       "%s: %s" % (name, line))


# The orderly end's lines: a closed window's viewport goes before the exit; a destroyed one's
# request fails, and its viewport goes with the engine.
CLOSED_ORDER = ["Init: Game engine initialized", "Log: Closed viewport", "Exit: appPreExit"]
DESTROYED_ORDER = ["Init: Game engine initialized", "Exit: X error ", "Exit: appPreExit", "Log: Closed viewport"]


def check_closed(failures, name, system, code, order=CLOSED_ORDER):
    lines = log_lines(system)
    failures.check(code == 0, "%s: exit code %s\n%s" % (name, code, "\n".join(lines[-20:])))
    failures.check(not (system / "Running.ini").exists(), "%s: Running.ini was left" % name)
    missing = in_order(lines, order)
    failures.check(missing is None, "%s: no line \"%s\" where it belongs" % (name, missing))
    for line in lines:
        failures.check(not line.startswith("Critical:"), "%s: %s" % (name, line))
    check_log_complete(failures, name, system, lines)


def check_fatal(failures, name, system, code):
    lines = log_lines(system)
    failures.check(code == 1, "%s: exit code %s\n%s" % (name, code, "\n".join(lines[-20:])))
    missing = in_order(lines, ["Init: Game engine initialized", "Critical: appError called:",
                               "Critical: " + ERROR_TEXT, "Exit: Executing UObject::StaticShutdownAfterError"])
    failures.check(missing is None, "%s: no line \"%s\" where it belongs" % (name, missing))
    errors = (system.parent / "stderr.txt").read_text(errors="replace")
    failures.check(errors.count(ERROR_TEXT) == 1, "%s: standard error holds the error's text %d times:\n%s" % (
        name, errors.count(ERROR_TEXT), errors[-2000:]))
    check_log_complete(failures, name, system, lines)


def run_and_destroy(system, display):
    env = program_env(display)
    process = start(system, env, RUN)

    def destroy(window):
        subprocess.run(["xdotool", "windowclose", str(window)], env=env, capture_output=True, timeout=60)
    return handle_windows_until_exit(env, process, lambda: engine_up(log_lines(system)), destroy)


class WindowManager:
    """openbox on the X server, up once it names itself on the root window."""

    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display)
        self.process = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.up = self.wait_for(lambda: "window id" in self.xprop("-root", "_NET_SUPPORTING_WM_CHECK"))

    def xprop(self, *arguments):
        return subprocess.run(["xprop"] + list(arguments), env=self.env, capture_output=True, text=True,
                              timeout=60).stdout

    def wait_for(self, condition):
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            if condition():
                return True
            time.sleep(0.2)
        return False

    def framed_window(self, process):
        """The program's window once the manager has framed it (it has set the frame's extents)."""
        found = []

        def framed():
            found[:] = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Tarvex"], env=self.env,
                                      capture_output=True, text=True, timeout=60).stdout.split()
            return process.poll() is not None or (
                found and "_NET_FRAME_EXTENTS(CARDINAL) =" in self.xprop("-id", found[0], "_NET_FRAME_EXTENTS"))
        self.wait_for(framed)
        return found[0] if found and process.poll() is None else None

    def close(self):
        self.process.terminate()
        self.process.wait()


def run_and_destroy_managed(system, manager, display):
    """Destroys the program's framed window; the exit code, or why there is none. A run still
    going after the wait gets a stop signal, which must end it as well."""
    env = program_env(display)
    process = start(system, env, RUN)
    window = None
    if manager.wait_for(lambda: process.poll() is not None or engine_up(log_lines(system))):
        window = manager.framed_window(process)
    if window:
        subprocess.run(["xdotool", "windowclose", window], env=env, capture_output=True, timeout=60)
    try:
        code = process.wait(WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        process.terminate()
        try:
            process.wait(WAIT_SECONDS)
            code = "hung, and ended by SIGTERM"
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            code = "hung, even after SIGTERM"
    return code if window else "no framed window (exit code %s)" % code


def check_server_lost(failures, name, system, code):
    lines = log_lines(system)
    failures.check(code == 0, "%s: exit code %s\n%s" % (name, code, "\n".join(lines[-20:])))
    failures.check(not (system / "Running.ini").exists(), "%s: Running.ini was left" % name)
    missing = in_order(lines, ["Init: Game engine initialized",
                               "Exit: The connection to the X server is lost, closing"])
    failures.check(missing is None, "%s: no line \"%s\" where it belongs" % (name, missing))
    for line in lines:
        failures.check(not line.startswith("Critical:"), "%s: %s" % (name, line))
    check_no_sanitizer_report(failures, name, system)
    check_log_complete(failures, name, system, lines)


def box_up(env, process, ready):
    """Waits for ready() and a shown window (the program's, or its error box); whether both came
    before the process ended."""
    deadline = time.monotonic() + WAIT_SECONDS
    while process.poll() is None and time.monotonic() < deadline:
        if ready() and shown_windows(env):
            return True
        time.sleep(0.2)
    return False


def run_and_end_server(system, args, ready, settle):
    """Runs on an X server of its own until ready() and a shown window, ends that server settle
    seconds later; the exit code."""
    server = XServer()
    env = program_env(server.display)
    try:
        process = start(system, env, args)
        if not box_up(env, process, lambda: ready(log_lines(system))):
            process.kill()
            process.wait()
            return "no window"
        time.sleep(settle)
        server.close()
        try:
            return process.wait(WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            return "hung"
    finally:
        if server.process.poll() is None:
            server.close()


def check_no_sanitizer_report(failures, name, system):
    errors = (system.parent / "stderr.txt").read_text(errors="replace")
    failures.check("Sanitizer" not in errors, "%s: standard error holds a sanitizer report:\n%s" % (
        name, errors[:3000]))


def check_display_lost(failures, name, system, code):
    check_fatal(failures, name, system, code)
    check_no_sanitizer_report(failures, name, system)
    closings = [line for line in log_lines(system) if "Log file closed, " in line]
    failures.check(len(closings) == 1, "%s: %d closing lines in the log" % (name, len(closings)))


def engine_up(lines):
    return "Init: Game engine initialized" in lines


def error_logged(lines):
    return "Critical: " + ERROR_TEXT in lines


def run_managed(tarvex, fixture, failures):
    """The window destroyed under a window manager, on each device."""
    server = XServer()
    manager = WindowManager(server.display)
    try:
        failures.check(manager.up, "openbox did not take the X server")
        with tempfile.TemporaryDirectory(prefix="VoWindowManaged-") as folder:
            work = Path(folder)
            for device, on_vulkan in (("Vulkan", True), ("null device", False)):
                if not manager.up:
                    break
                game = sample_game.lay_out(work / device.replace(" ", "-"), tarvex, fixture, on_vulkan=on_vulkan)
                name = "destroyed under a window manager on the " + device
                system = copy_of(game, name.replace(" ", "-"))
                code = run_and_destroy_managed(system, manager, server.display)
                check_closed(failures, name, system, code, DESTROYED_ORDER)
            report(failures, work, "VoWindowManagedKept-")
    finally:
        manager.close()
        server.close()


def main(arguments):
    managed = arguments[0] == "--managed"
    tarvex, fixture = arguments[1:] if managed else arguments
    failures = Failures()
    for text in missing_parts(managed):
        failures.check(False, text)
    if failures.texts:
        report(failures, Path(tempfile.gettempdir()), "VoWindowLifeKept-")
        return 1
    if managed:
        run_managed(tarvex, fixture, failures)
        return 1 if failures.texts else 0
    server = XServer()
    try:
        with tempfile.TemporaryDirectory(prefix="VoWindowLife-") as folder:
            work = Path(folder)
            for device, on_vulkan in (("Vulkan", True), ("null device", False)):
                game = sample_game.lay_out(work / device.replace(" ", "-"), tarvex, fixture, on_vulkan=on_vulkan)
                (game.parent / "Tests" / "crash.txt").write_bytes(b"DEBUG CRASH\r\n")
                name = "closed on the " + device
                system = copy_of(game, name.replace(" ", "-"))
                check_closed(failures, name, system, run_and_close(system, server.display, RUN, engine_up))
                name = "fatal on the " + device
                system = copy_of(game, name.replace(" ", "-"))
                code = run_and_close(system, server.display, RUN + [CRASH_FILE], error_logged)
                check_fatal(failures, name, system, code)
                name = "destroyed on the " + device
                system = copy_of(game, name.replace(" ", "-"))
                check_closed(failures, name, system, run_and_destroy(system, server.display), DESTROYED_ORDER)
                name = "X server lost on the " + device
                system = copy_of(game, name.replace(" ", "-"))
                check_server_lost(failures, name, system, run_and_end_server(system, RUN, engine_up, 1.0))
                if not on_vulkan:
                    name = "display lost on the " + device
                    system = copy_of(game, name.replace(" ", "-"))
                    code = run_and_end_server(system, RUN + [CRASH_FILE], error_logged, 0.5)
                    check_display_lost(failures, name, system, code)
            report(failures, work, "VoWindowLifeKept-")
    finally:
        server.close()
    return 1 if failures.texts else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
