#!/usr/bin/env python3
"""The program runs the sample game headless, as the test host runs it on its stand-ins.

    sample_game_test.py TARVEX HOST FIXTURE

Each run starts in a copy of one sample game folder (tests/tools/sample_game.py), working
directory System, without a display:
- the reference: the test host on its stand-ins, SampleMap for 120 frames under the harness
  with a state log in which every float is a finite number (the pawn stands and falls in the
  room's zone);
- the program with SDL's dummy video driver twice and its offscreen driver once, the same
  arguments: every run exits 0, removes Running.ini, logs the start-up and shutdown of the SDL
  client, the renderer and the null device around the first map's lines, and writes the
  reference's state log byte for byte (a difference is reported at its first line);
- two screenshots of the null device: 640 x 480 bitmaps whose pixels are all 0 (python3-PIL
  and ImageMagick's identify read them);
- the statistics commands from a start-up file change no state line;
- a folder without SampleGame.u stops with the loader's error and exit code 1; one without
  ZivAru.u runs on the compiled-in package, which needs no file; a Default.ini naming an unknown
  render device runs the device chain to its fatal end;
- no run logs a ping of the sample game's own scripts;
- a folder without its ini template, or without its maps and localisation files, stops with exit
  code 1 and says in words what it lacks, with no key or lookup marker in its place;
- a port, frame count or tick rate that is no whole number in range stops the program before its
  engine starts, in words that name the option.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tools"))

import sample_game  # noqa: E402

FRAMES = 120
HARNESS = ["SampleMap", "-HARNESS", "-HARNESSFRAMES=%d" % FRAMES]
STATE = "-HARNESSSTATE=..\\Logs\\state.txt"
SHOTS = {"First": 30, "Second": 90}
STATS = b"STAT FPS\r\nSTAT GLOBAL\r\nMETRICS\r\n"
UNKNOWN_DEVICE = "NoSuchDrv.NoSuchRenderDevice"

# The first map's lines, in order (the other maps' tests keep them for TestMap).
FIRST_MAP_LINES = [
    "Init: Tarvex engine initialized",
    "Log: LoadMap: Entry",
    "Log: Bringing Level SampleMap.MyLevel up for play (",
    "Log: LoadMap: SampleMap took ",
    "Log: Found PS: SamplePawn",
    "Init: Game engine initialized",
    "Log: Harness: run complete at frame %d" % FRAMES,
    "Exit: Harness: stopped after frame %d" % FRAMES,
]
RENDERER_LINES = [
    "Init: Lighting subsystem initialized",
    "Init: Rendering initialized",
    "Init: Game engine initialized",
    "Exit: Lighting subsystem shut down",
    "Exit: Rendering shut down",
]
CLIENT_LINES = [
    "Init: SDL ",
    "Init: Display 0: ",
    "Init: Client initialized",
    "Init: Null render device: nothing is drawn",
    "Init: Game engine initialized",
]
SDL_LINE = re.compile(r"Init: SDL \d+\.\d+\.\d+, video driver (\S+)$")


class Failures:
    def __init__(self):
        self.texts = []

    def check(self, condition, text):
        if not condition:
            self.texts.append(text)
        return condition


def run(system, program_args, driver="dummy"):
    """Runs System/Tarvex in its folder; its exit code (negative: the signal that ended it).

    SDL's offscreen driver draws through Mesa's EGL, whose LLVM keeps a block to the end: leaks
    are not looked for there.
    """
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER")}
    env["SDL_VIDEO_DRIVER"] = driver
    if driver == "offscreen":
        env["ASAN_OPTIONS"] = "detect_leaks=0"
    with open(system.parent / "stdout.txt", "wb") as out, open(system.parent / "stderr.txt", "wb") as err:
        return subprocess.run([str(system / "Tarvex")] + program_args, cwd=system, env=env, stdout=out, stderr=err,
                              stdin=subprocess.DEVNULL, timeout=240).returncode


def log_lines(system):
    path = system / "Tarvex.log"
    return path.read_bytes().decode("cp1252").splitlines() if path.exists() else []


def in_order(lines, prefixes):
    """The first prefix that begins no line after the lines of those before it, or None."""
    position = 0
    for prefix in prefixes:
        while position < len(lines) and not lines[position].startswith(prefix):
            position += 1
        if position == len(lines):
            return prefix
        position += 1
    return None


def first_difference(expected, actual):
    """Where two state logs part, as cmp would put it with both lines; None when they are equal."""
    if expected == actual:
        return None
    left, right = expected.split(b"\n"), actual.split(b"\n")
    for number, (one, other) in enumerate(zip(left, right), 1):
        if one != other:
            return "line %d differs:\n  reference: %r\n  this run:  %r" % (number, one, other)
    return "one log ends at line %d, the other goes on" % min(len(left), len(right))


def first_unsound_value(state):
    """The first state line holding a float (eight hex digits of its bits) that is no finite
    number, with the value; None when every value is one."""
    for line in state.split(b"\n"):
        for token in line.split():
            is_float = len(token) == 8 and all(c in b"0123456789abcdef" for c in token)
            if is_float and int(token, 16) & 0x7f800000 == 0x7f800000:
                return "%r: %s" % (line, token.decode())
    return None


def copy_of(source, name):
    target = source.parent.parent / name
    shutil.copytree(source.parent, target, symlinks=False)
    return target / "System"


def check_clean_run(failures, name, system, code):
    """An exit of 0 after the whole run, the marker gone, no line under Critical."""
    tail = "\n".join(log_lines(system)[-15:]) + (system.parent / "stderr.txt").read_text(errors="replace")[-2000:]
    failures.check(code == 0, "%s: exit code %d\n%s" % (name, code, tail))
    failures.check(not (system / "Running.ini").exists(), "%s: Running.ini was left" % name)
    for line in log_lines(system):
        failures.check(not line.startswith("Critical:"), "%s: %s" % (name, line))


def check_program_log(failures, name, system, driver):
    lines = log_lines(system)
    for prefixes in (FIRST_MAP_LINES, RENDERER_LINES, CLIENT_LINES):
        missing = in_order(lines, prefixes)
        failures.check(missing is None, "%s: no line \"%s\" where it belongs; the log:\n%s" % (
            name, missing, "\n".join(lines[-60:])))
    for line in lines:
        failures.check(not line.startswith("Init: Trying "), "%s: %s" % (name, line))
        failures.check(not line.startswith("ScriptLog: GETPING"), "%s: the scripts log pings: %s" % (name, line))
    sdl = [SDL_LINE.match(line) for line in lines if line.startswith("Init: SDL ")]
    failures.check(any(match and match.group(1) == driver for match in sdl),
                   "%s: no line \"SDL x.y.z, video driver %s\"" % (name, driver))


def check_same_states(failures, what, expected, actual):
    difference = first_difference(expected, actual)
    failures.check(difference is None, "%s: %s" % (what, difference))


def check_shots(failures, system, shots_folder):
    try:
        from PIL import Image
    except ImportError:
        failures.check(False, "the screenshot check needs python3-PIL (Debian package python3-pil)")
        return
    if not failures.check(shutil.which("identify"), "the screenshot check needs identify (Debian package imagemagick)"):
        return
    lines = log_lines(system)
    for shot, frame in SHOTS.items():
        text = "Log: Harness: screenshot ..\\Shots\\%s.bmp at frame %d" % (shot, frame)
        failures.check(text in lines, "shots: no line \"%s\"" % text)
        path = shots_folder / (shot + ".bmp")
        if not failures.check(path.exists(), "shots: %s was not written" % path.name):
            continue
        size = subprocess.run(["identify", "-format", "%wx%h", str(path)], capture_output=True, text=True)
        failures.check(size.stdout == "640x480", "shots: identify gives %s %s" % (size.stdout, size.stderr))
        with Image.open(path) as image:
            failures.check(image.size == (640, 480), "shots: PIL gives %s" % (image.size,))
            extrema = image.convert("RGB").getextrema()
            failures.check(all(band == (0, 0) for band in extrema), "shots: pixels range over %s" % (extrema,))


def report(failures, work, kept_prefix):
    """Prints the failures; with TARVEX_KEEP_SAMPLE_RUNS set, keeps a failed run's folders."""
    for text in failures.texts:
        print("FAILED  " + text)
    if failures.texts and os.environ.get("TARVEX_KEEP_SAMPLE_RUNS"):
        kept = Path(tempfile.mkdtemp(prefix=kept_prefix))
        shutil.copytree(work, kept, dirs_exist_ok=True)
        print("the runs' folders are kept in %s" % kept)


def check_fatal(failures, name, system, code, prefixes):
    """Exit code 1, no crash dump, the lines in order; the last one reaches standard error too."""
    lines = log_lines(system)
    errors = (system.parent / "stderr.txt").read_text(errors="replace")
    failures.check(code == 1, "%s: exit code %d (1 expected)\n%s" % (name, code, errors[-2000:]))
    failures.check(not list(system.glob("*.dmp")), "%s: the program crashed" % name)
    missing = in_order(lines, prefixes)
    failures.check(missing is None, "%s: no line \"%s\" where it belongs; the log:\n%s" % (
        name, missing, "\n".join(lines[-40:])))
    last = prefixes[-1].split(": ", 1)[1]
    failures.check(last in errors, "%s: standard error lacks \"%s\"" % (name, last))


def check_words(failures, name, system, code, text):
    """Exit code 1, text on standard error, and no key or marker where words belong."""
    errors = (system.parent / "stderr.txt").read_text(errors="replace")
    failures.check(code == 1, "%s: exit code %d (1 expected)\n%s" % (name, code, errors[-2000:]))
    failures.check(text in errors, "%s: standard error lacks \"%s\":\n%s" % (name, text, errors[-2000:]))
    for marker in ("MisingIni", "<?"):
        failures.check(marker not in errors, "%s: standard error holds %r:\n%s" % (name, marker, errors[-2000:]))


def check_broken_folders(failures, sample):
    """A folder without Default.ini, and one without its maps and .int files."""
    system = copy_of(sample, "NoTemplate")
    (system / "Default.ini").unlink()
    check_words(failures, "without Default.ini", system, run(system, HARNESS),
                "Missing the ini template %s" % (system / "Default.ini"))
    failures.check(not (system / "Tarvex.ini").exists(), "without Default.ini: Tarvex.ini was made")

    system = copy_of(sample, "NoMapsNoText")
    shutil.rmtree(system.parent / "Maps")
    for text in system.glob("*.int"):
        text.unlink()
    check_words(failures, "without maps and .int files", system, run(system, HARNESS),
                "Critical Error At Startup: Failed to enter Entry: Can't find file 'Entry'")


def check_bad_numbers(failures, sample):
    """Bad option values end the run before the engine starts; good ones run, and a tick rate of 0
    or less is ignored with a warning."""
    port = "the port must be a whole number from 0 to 65535"
    whole = " must be a whole number"
    for option, text in (("-PORT=70000", "PORT=70000: " + port), ("-PORT=abc", "PORT=abc: " + port),
                         ("-HARNESSFRAMES=abc", "HARNESSFRAMES=abc: the frame count" + whole),
                         ("-HARNESSRATE=abc", "HARNESSRATE=abc: the tick rate" + whole)):
        system = copy_of(sample, "Bad" + option.strip("-").replace("=", "-"))
        check_words(failures, option, system, run(system, ["SampleMap", "-HARNESS", option]),
                    ": " + text + "\n")
        failures.check("Init: Game engine initialized" not in log_lines(system), "%s: the engine started" % option)
    system = copy_of(sample, "GoodNumbers")
    check_clean_run(failures, "good numbers", system, run(system, ["SampleMap", "-HARNESS", "-PORT=7777",
                                                                   "-HARNESSRATE=60", "-HARNESSFRAMES=20"]))
    failures.check("Log: Harness: run complete at frame 20" in log_lines(system), "good numbers: no 20 frames")
    system = copy_of(sample, "RateZero")
    run(system, ["SampleMap", "-HARNESSRATE=0", "-HARNESSFRAMES=5"])
    failures.check("Warning: HARNESSRATE=0: a tick rate of 0 or less is ignored, the harness runs at 30" in
                   log_lines(system), "a rate of 0: no warning")
    failures.check("Log: Harness: run complete at frame 5" in log_lines(system), "a rate of 0: no 5 frames")


def main(arguments):
    tarvex, host, fixture = arguments
    failures = Failures()
    with tempfile.TemporaryDirectory(prefix="VoSampleGame-") as folder:
        work = Path(folder)
        reference = sample_game.lay_out(work / "Reference", host, fixture, stand_ins=True)
        sample = sample_game.lay_out(work / "Sample", tarvex, fixture)

        check_clean_run(failures, "reference", reference, run(reference, HARNESS + [STATE]))
        expected = (reference.parent / "Logs" / "state.txt").read_bytes()
        failures.check(expected.count(b"\nF ") + expected.startswith(b"F ") == FRAMES,
                       "reference: the state log lacks frames")
        unsound = first_unsound_value(expected)
        failures.check(unsound is None, "reference: a value of the state log is no number: %s" % unsound)

        states = {}
        for name, driver in (("dummy", "dummy"), ("dummy again", "dummy"), ("offscreen", "offscreen")):
            system = copy_of(sample, name.replace(" ", "-"))
            check_clean_run(failures, name, system, run(system, HARNESS + [STATE], driver))
            check_program_log(failures, name, system, driver)
            states[name] = (system.parent / "Logs" / "state.txt").read_bytes()
            check_same_states(failures, name + " against the reference", expected, states[name])
        check_same_states(failures, "offscreen against dummy", states["dummy"], states["offscreen"])

        system = copy_of(sample, "Shots")
        (system.parent / "Tests").mkdir(exist_ok=True)
        (system.parent / "Shots").mkdir()
        (system.parent / "Tests" / "shots.txt").write_bytes(b"".join(
            b"shot %d %s -256 0 -128 0 0 0\r\n" % (frame, shot.encode()) for shot, frame in SHOTS.items()))
        code = run(system, HARNESS + ["-HARNESSSHOTS=..\\Tests\\shots.txt", "-HARNESSSHOTDIR=..\\Shots"])
        check_clean_run(failures, "shots", system, code)
        check_shots(failures, system, system.parent / "Shots")

        system = copy_of(sample, "Stats")
        (system.parent / "Tests").mkdir(exist_ok=True)
        (system.parent / "Tests" / "stats.txt").write_bytes(STATS)
        check_clean_run(failures, "stats", system, run(system, HARNESS + [STATE, "EXEC=..\\Tests\\stats.txt"]))
        failures.check("Log: Execing ..\\Tests\\stats.txt" in log_lines(system), "stats: the file was not run")
        check_same_states(failures, "stats against the reference", expected,
                          (system.parent / "Logs" / "state.txt").read_bytes())

        system = copy_of(sample, "NoSampleGame")
        (system / "SampleGame.u").unlink()
        check_fatal(failures, "without SampleGame.u", system, run(system, HARNESS), [
            "Init: Tarvex engine initialized",
            "Warning: Failed to load 'Class SampleGame.SampleGameInfo': Can't find file for package 'SampleGame'",
            "Critical: Can't find file for package 'SampleGame'",
        ])

        system = copy_of(sample, "NoZivAru")
        (system / "ZivAru.u").unlink()
        check_clean_run(failures, "without ZivAru.u", system, run(system, HARNESS + [STATE]))
        check_same_states(failures, "without ZivAru.u against the reference", expected,
                          (system.parent / "Logs" / "state.txt").read_bytes())

        system = copy_of(sample, "UnknownDevice")
        ini = system / "Default.ini"
        ini.write_bytes(ini.read_bytes().replace(b"RenderDevice=NullDrv.NullRenderDevice",
                                                 b"RenderDevice=" + UNKNOWN_DEVICE.encode()))
        replaced = "D3D12Drv.D3D12RenderDevice in place of " + UNKNOWN_DEVICE
        check_fatal(failures, "an unknown render device", system, run(system, HARNESS), [
            "Init: GameRenderDevice: " + replaced,
            "Init: WindowedRenderDevice: " + replaced,
            "Init: Trying VulkanDrv.VulkanRenderDevice",
            "Critical: Could not start the render device. ",
        ])

        check_broken_folders(failures, sample)
        check_bad_numbers(failures, sample)

        report(failures, work, "VoSampleGameKept-")
    return 1 if failures.texts else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
