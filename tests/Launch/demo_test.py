#!/usr/bin/env python3
"""scripts/demo runs the map it names, not the configured default one.

The demo script builds the program and the fixture packages, lays out the sample game folder and
runs SampleMap there under the harness. This test runs the script itself from a copy of the tree
whose build step does nothing (a `cmake` that only succeeds, a setup that only succeeds) over a
build folder that holds the test build's program and fixture packages; the copied ini template
names a default local map that does not exist, so a run that passes its map where the program
does not look for one fails to start.

    python3 tests/Launch/demo_test.py PROGRAM FIXTURE-FOLDER
"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
FRAMES = "3"


def fake_tree(work, program, fixture):
    """A source tree with the demo script and the sample game's files, and a build folder it skips building."""
    tree = work / "tree"
    (tree / "scripts").mkdir(parents=True)
    shutil.copy2(ROOT / "scripts" / "demo", tree / "scripts" / "demo")
    shutil.copy2(ROOT / "scripts" / "common.sh", tree / "scripts" / "common.sh")
    (tree / "scripts" / "setup").write_text("exit 0\n")
    (tree / "tests" / "tools").mkdir(parents=True)
    shutil.copy2(ROOT / "tests" / "tools" / "sample_game.py", tree / "tests" / "tools" / "sample_game.py")
    shutil.copytree(ROOT / "tests" / "Fixture" / "Sample", tree / "tests" / "Fixture" / "Sample")
    ini = tree / "tests" / "Fixture" / "Sample" / "Default.ini"
    text = ini.read_bytes()
    assert b"LocalMap=SampleMap.vxm" in text
    ini.write_bytes(text.replace(b"LocalMap=SampleMap.vxm", b"LocalMap=NoSuchMap.vxm"))

    build = work / "build"
    (build / "System").mkdir(parents=True)
    shutil.copy2(program, build / "System" / "Tarvex")
    shutil.copytree(Path(fixture) / "Game" / "System", build / "tests" / "Fixture" / "Game" / "System")
    for folder in ("Maps", "Tests"):
        shutil.copytree(Path(fixture) / "Game" / folder, build / "tests" / "Fixture" / "Game" / folder)

    tools = work / "bin"
    tools.mkdir()
    (tools / "cmake").write_text("#!/bin/sh\nexit 0\n")
    (tools / "cmake").chmod(0o755)
    return tree, build, tools


def main():
    program, fixture = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="VoDemoTest-") as folder:
        work = Path(folder)
        tree, build, tools = fake_tree(work, program, fixture)
        env = dict(os.environ, TARVEX_DEMO_BUILD=str(build), PATH=str(tools) + os.pathsep + os.environ["PATH"])
        run = subprocess.run(["bash", str(tree / "scripts" / "demo"), FRAMES], env=env, capture_output=True,
                             text=True, timeout=240)
        log_file = build / "SampleGame" / "System" / "Tarvex.log"
        log = log_file.read_text(errors="replace") if log_file.exists() else ""
        failures = []
        if run.returncode != 0:
            failures.append("the demo ended with %d:\n%s%s" % (run.returncode, run.stdout, run.stderr))
        if "Bringing Level SampleMap.MyLevel up for play" not in log:
            failures.append("SampleMap was not brought up for play; the log:\n" + log[-3000:])
        if "Harness: run complete at frame " + FRAMES not in log:
            failures.append("the harness did not complete its frames")
        for failure in failures:
            print("FAILED  " + failure)
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
