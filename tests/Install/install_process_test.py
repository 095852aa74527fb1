#!/usr/bin/env python3
"""The installer as a user meets it: `Tarvex -install=<image>` in a game folder of its own.

The program can install only a disc whose manifest it was built with, so this test makes a
small disc, builds the program with that disc's manifest in a build folder of its own, and
runs it without a display (SDL's dummy video driver: the window exists, nothing is shown).
Beside installs that succeed, start again and are cancelled, it checks the refusals on
standard error, a failed install that takes away what it made, a cut-short image, and
scripts/run over this build (tests/Launch/run_script_test.py): its hint, and an install into
the game folder it names, outside the build folder.

    python3 tests/Install/install_process_test.py [BUILD-FOLDER]

The build folder defaults to build/install-process beside the sources.
"""
import hashlib
import os
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "Launch"))

import run_script_test  # noqa: E402
BUILD = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else ROOT / "build" / "install-process"

# The disc's files; the second is large enough that the window is up for a while.
DISC = {
    "Maps/Entry.vxm": random.Random(1).randbytes(3000),
    "System/Core.tpk": random.Random(2).randbytes(3 * 1048576 + 17),
    "help/ReadMe.htm": b"<html></html>",
}
DEFAULT_INI = b"[Engine.Engine]\r\nLanguage=int\r\n"
DEF_USER_INI = b"[DefaultPlayer]\r\nName=Player\r\n"

results = []


def check(name, condition, detail=""):
    results.append(condition)
    print(("ok      " if condition else "FAILED  ") + name + ("" if condition or not detail else "\n        " + detail))


def build(work):
    disc = work / "disc"
    for path, data in DISC.items():
        (disc / path).parent.mkdir(parents=True, exist_ok=True)
        (disc / path).write_bytes(data)
    listing = subprocess.run(["sha1sum", "--", *sorted(DISC)], cwd=disc, check=True, capture_output=True).stdout
    manifest = work / "manifest.sha1"
    manifest.write_bytes(listing)
    image = work / "disc.iso"
    subprocess.run(["xorriso", "-no_rc", "-outdev", str(image), "--", "-joliet", "on", "-map", str(disc), "/"],
                   check=True, capture_output=True)
    # The objects differ from the main build's only in the manifest, so ccache may share them.
    env = dict(os.environ, CCACHE_NOHASHDIR="true")
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(BUILD), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
                    "-DTARVEX_SANITIZE=ON", "-DTARVEX_WERROR=ON", "-DTARVEX_TESTS=OFF",
                    "-DTARVEX_INSTALL_MANIFEST=" + str(manifest)], check=True, env=env, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(BUILD), "--target", "Tarvex"], check=True, env=env, stdout=subprocess.DEVNULL)
    return image


def game_folder(work, name):
    game = work / name
    system = game / "System"
    system.mkdir(parents=True)
    shutil.copy2(BUILD / "System" / "Tarvex", system / "Tarvex")
    (system / "Default.ini").write_bytes(DEFAULT_INI)
    (system / "DefUser.ini").write_bytes(DEF_USER_INI)
    return game


def environment():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["SDL_VIDEO_DRIVER"] = "dummy"
    return env


def start(game, *arguments):
    return subprocess.Popen([str(game / "System" / "Tarvex"), *arguments], cwd=game, env=environment(),
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def run(game, *arguments):
    process = start(game, *arguments)
    output, _ = process.communicate(timeout=300)
    return process.returncode, output.decode("utf-8", "replace")


def run_apart(game, *arguments):
    """Runs the program; its exit code, standard output and standard error."""
    process = subprocess.run([str(game / "System" / "Tarvex"), *arguments], cwd=game, env=environment(),
                             capture_output=True, timeout=300)
    return process.returncode, process.stdout.decode("utf-8", "replace"), process.stderr.decode("utf-8", "replace")


def tree_of(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*"))


# The disc carries no script packages, so the engine start stops at its engine class, named by
# a key that this folder's ini does not have.
def reached_engine_start(system):
    log = system / "Tarvex.log"
    return log.exists() and "ini:Engine.Engine.GameEngine" in log.read_text(errors="replace")


def install_lines(output):
    return [line[len("Install: "):] for line in output.splitlines() if line.startswith("Install: ")]


def test_install_then_start_again(work, image):
    game = game_folder(work, "installed")
    system = game / "System"
    code, output = run(game, "-install=" + str(image))
    check("an install run goes on into the engine start, which finds no engine class on this disc",
          code == 1 and reached_engine_start(system), output)
    lines = install_lines(output)
    check("it logs the install's three messages in order",
          len(lines) == 3 and lines[0] == f"Installing 3 files (3 MB) from {image} (ISO 9660 image, Joliet names)"
          and lines[1] == "Installed and checked 3 files" and lines[2].startswith("The install took "), "\n".join(lines))
    log = (system / "Install.log").read_text().splitlines()
    check("Install.log holds the same messages", log == lines, "\n".join(log))
    check("the files are the disc's", all((game / p).read_bytes() == d for p, d in DISC.items()))
    marker = (system / "Installed.sha1").read_bytes().decode()
    check("the marker begins with the version tag", marker.startswith("disc-v1.0\n"), marker)
    checked = subprocess.run(["sha1sum", "-c", "--strict"], cwd=game, input=marker.split("\n", 1)[1].encode(),
                             capture_output=True)
    check("sha1sum checks the marker's lines", checked.returncode == 0, checked.stdout.decode() + checked.stderr.decode())
    check("the engine started after the install", (system / "Tarvex.log").exists())

    (system / "Install.log").unlink()
    (system / "Tarvex.log").unlink()
    code, output = run(game)
    check("a second start goes on into the engine start", code == 1 and reached_engine_start(system), output)
    check("a second start finds the marker and installs nothing",
          not install_lines(output) and not (system / "Install.log").exists(), output)
    check("a second start goes on into the engine", (system / "Tarvex.log").exists())


def test_no_image(work):
    game = game_folder(work, "empty")
    system = game / "System"
    code, output, errors = run_apart(game)
    check("without data and without an image the program exits 1", code == 1, output + errors)
    text = ("The game's data has to be installed from your retail CD-ROM first.\n\nPut an image of the disc (a .iso file) in "
            f"{game} and start the game again, or start it with -install=<path>, the path of the image, of the disc's "
            "drive, or of a copy of its files.")
    check("it asks for an image in the log", (system / "Install.log").read_text() == text + "\n")
    check("it asks on standard error alone, as a fatal error", errors == "Install: " + text + "\n" and text not in output,
          output + errors)
    check("the engine never started", not (system / "Tarvex.log").exists())


# An image whose last file is damaged: the files before it were installed, and the failed run
# takes them and the folders it made away again.
def test_failed_install_leaves_nothing(work, image):
    game = game_folder(work, "failed")
    system = game / "System"
    damaged = work / "damaged.iso"
    data = bytearray(image.read_bytes())
    at = data.find(DISC["System/Core.tpk"][:4096])
    data[at + 5000] ^= 0xFF
    damaged.write_bytes(data)
    before = tree_of(game)
    code, output, errors = run_apart(game, "-install=" + str(damaged))
    check("a damaged image fails the install", code == 1 and "is not the file of retail disc" in errors, output + errors)
    check("no line before the failure sounds like success", "The install took" not in output + errors, output)
    check("the failed run leaves no file or folder it made",
          tree_of(game) == sorted(before + ["System/Install.log"]), str(tree_of(game)))

    cut = work / "cut.iso"
    cut.write_bytes(image.read_bytes()[:len(data) // 2])
    code, output, errors = run_apart(game, "-install=" + str(cut))
    check("a cut-short image says so", code == 1 and f"{cut} is shorter than its volume claims (" in errors, errors)


# scripts/run over this build: the program's request for a disc, then the script's hint; then
# an install through the script lands in the game folder it names, outside the build.
def test_run_script(work, image):
    script_work = work / "script"
    script_work.mkdir()
    game = script_work / "Game"
    manifest = work / "manifest.sha1"
    code, output, errors, build = run_script_test.run_script(script_work, BUILD / "System" / "Tarvex", manifest, game)
    check("scripts/run without data exits 1", code == 1, output + errors)
    check("scripts/run: the program asks for the disc first", errors.startswith(run_script_test.ASKS_FOR_DISC), errors)
    check("scripts/run: the hint says how to install from an image or a folder",
          "scripts/run -install=/path/to/disc.iso" in errors and "scripts/run -install=/path/to/disc-files" in errors, errors)
    check("scripts/run: the hint names no manifest", "TARVEX_INSTALL_MANIFEST" not in errors, errors)
    run_script_test.check_hint(errors, game)

    shutil.rmtree(script_work)
    script_work.mkdir()
    code, output, errors, build = run_script_test.run_script(script_work, BUILD / "System" / "Tarvex", manifest, game,
                                                             "-install=" + os.path.relpath(image, script_work))
    check("scripts/run -install= with a path from the working folder installs into the game folder",
          all((game / p).read_bytes() == d for p, d in DISC.items()) and (game / "System" / "Installed.sha1").exists(),
          output + errors)
    check("scripts/run says where the game was installed, once it is",
          f"scripts/run: the game is installed into {game} (TARVEX_GAME names another folder)." in errors, errors)
    check("scripts/run gives no hint once the data is in place",
          "-install=" not in errors and "not installed" not in errors, errors)
    run_script_test.check_game_folder_apart(game, build)
    results.extend(run_script_test.results)


# What the program has written until Text appears, or until the time is up.
def wait_for_output(process, text, seconds):
    seen = b""
    deadline = time.monotonic() + seconds
    while text not in seen and time.monotonic() < deadline:
        if select.select([process.stdout], [], [], 0.1)[0]:
            chunk = os.read(process.stdout.fileno(), 65536)
            if not chunk:
                break
            seen += chunk
    return seen


# The first file's ".part" is a named pipe, so the install waits there until the test has
# stopped it: an interrupt is SDL's quit event, which cancels like closing the window.
def test_cancel(work, image):
    game = game_folder(work, "cancelled")
    system = game / "System"
    (system / "Installed.sha1").write_bytes(b"disc-v1.0\n")
    (game / "Maps").mkdir()
    pipe = game / "Maps" / "Entry.vxm.part"
    os.mkfifo(pipe)
    process = start(game, "-install=" + str(image))
    seen = wait_for_output(process, b"Install: Installing 3 files", 120)
    check("the install begins", b"Install: Installing 3 files" in seen, seen.decode("utf-8", "replace"))
    process.send_signal(signal.SIGINT)
    time.sleep(1)  # the window's loop takes events every 15 ms
    reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
    try:
        output, _ = process.communicate(timeout=300)
    finally:
        os.close(reader)
    check("a cancelled install exits 1", process.returncode == 1, output.decode())
    check("it leaves no marker", not (system / "Installed.sha1").exists())
    log = (system / "Install.log").read_text()
    check("the log ends with the cancel text",
          log.endswith("The game's data could not be installed.\n\nThe installation was stopped.\n"), log)
    check("no file was installed", not (game / "Maps" / "Entry.vxm").exists())
    check("the engine never started", not (system / "Tarvex.log").exists())


def main():
    for tool in ("cmake", "ninja", "xorriso", "sha1sum"):
        if not shutil.which(tool):
            sys.exit(f"install_process_test: {tool} is missing (scripts/setup installs it)")
    with tempfile.TemporaryDirectory(prefix="tarvex-install-process-") as folder:
        work = Path(folder)
        image = build(work)
        test_install_then_start_again(work, image)
        test_no_image(work)
        test_failed_install_leaves_nothing(work, image)
        test_cancel(work, image)
        test_run_script(work, image)
    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
