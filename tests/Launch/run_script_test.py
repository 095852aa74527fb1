#!/usr/bin/env python3
"""scripts/run as a new user meets it: no game data installed, and a build without a manifest.

The script builds the release configuration and runs the program in the game folder that
TARVEX_GAME names. This test runs the script itself from a copy of the tree whose build step
does nothing (a `cmake` and a setup that only succeed) over a build folder holding the given
program; `run_script` is also what the installer's process test runs with its manifest build.

Checked: the program is laid into the game folder, outside the build folder, which gains
nothing; the first thing on standard error is that the build carries no manifest (not a
request for a disc); the script's hint follows, naming TARVEX_INSTALL_MANIFEST, -install=,
the folder the game goes into (nothing is installed yet) and scripts/demo; the exit code is the
program's 1; without XDG_RUNTIME_DIR the script gives the program a private runtime folder in
the build folder, as scripts/demo does.

    python3 tests/Launch/run_script_test.py PROGRAM
"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
NO_MANIFEST = ("Install: The game's data can't be installed.\n\nThis build carries no manifest of the game's disc, "
               "so it can't check or install the game's data.")
ASKS_FOR_DISC = "Install: The game's data has to be installed from your retail CD-ROM first."

results = []


def check(name, condition, detail=""):
    results.append(condition)
    print(("ok      " if condition else "FAILED  ") + name + ("" if condition or not detail else "\n        " + detail))


def fake_tree(work, program, manifest):
    """A source tree with the run script whose build folder holds the program; its cache names the manifest."""
    tree = work / "tree"
    (tree / "scripts").mkdir(parents=True)
    for script in ("run", "common.sh"):
        shutil.copy2(ROOT / "scripts" / script, tree / "scripts" / script)
    (tree / "scripts" / "setup").write_text("exit 0\n")
    (tree / "config").mkdir()
    shutil.copy2(ROOT / "config" / "Default.ini", tree / "config" / "Default.ini")
    build = tree / "build" / "release"
    (build / "System").mkdir(parents=True)
    shutil.copy2(program, build / "System" / "Tarvex")
    (build / "CMakeCache.txt").write_text(f"TARVEX_INSTALL_MANIFEST:FILEPATH={manifest}\n")
    tools = work / "bin"
    tools.mkdir(exist_ok=True)
    (tools / "cmake").write_text("#!/bin/sh\nexit 0\n")
    (tools / "cmake").chmod(0o755)
    return tree, tools


def run_script(work, program, manifest, game, *arguments):
    """Runs scripts/run of a fake tree in work; its exit code, standard output and error, and the build folder."""
    tree, tools = fake_tree(work, program, manifest)
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TARVEX_INSTALL_MANIFEST", "XDG_RUNTIME_DIR")}
    env.update(TARVEX_GAME=str(game), SDL_VIDEO_DRIVER="dummy", PATH=str(tools) + os.pathsep + os.environ["PATH"])
    run = subprocess.run(["bash", str(tree / "scripts" / "run"), *arguments], env=env, cwd=work,
                         capture_output=True, text=True, timeout=240)
    return run.returncode, run.stdout, run.stderr, tree / "build" / "release"


def check_game_folder_apart(game, build):
    check("the program is laid into the game folder's System", (game / "System" / "Tarvex").is_file())
    check("the game folder gets the ini template", (game / "System" / "Default.ini").is_file())
    left = sorted(p.name for p in (build / "System").iterdir())
    check("the build folder gains nothing", left == ["Tarvex"], str(left))


def check_hint(errors, game):
    check("the hint names the folder the game goes into and how to pick another",
          f"-install= installs the game into {game} (TARVEX_GAME names another folder)" in errors, errors)
    check("the hint says nothing is installed yet", "is installed into" not in errors, errors)
    check("the hint points at scripts/demo", "scripts/demo shows the engine on its own sample game" in errors, errors)


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="VoRunScriptTest-") as folder:
        work = Path(folder)
        game = work / "Game"
        code, output, errors, build = run_script(work, program, "", game)
        check("a run without the game's data exits 1", code == 1, output + errors)
        check("standard error begins with the missing manifest", errors.startswith(NO_MANIFEST), errors)
        check("it asks for no disc", ASKS_FOR_DISC not in errors + output, errors)
        check("the hint says how to give the manifest",
              "TARVEX_INSTALL_MANIFEST=/path/to/disc.sha1 scripts/run -install=/path/to/disc.iso" in errors, errors)
        check_hint(errors, game)
        check_game_folder_apart(game, build)
        runtime = build / "runtime"
        check("without XDG_RUNTIME_DIR the program gets a private runtime folder (SDL and Mesa want one)",
              runtime.is_dir() and runtime.stat().st_mode & 0o777 == 0o700 and "XDG_RUNTIME_DIR" not in errors)
    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
