#!/usr/bin/env python3
"""The README's example of a run under xvfb-run on lavapipe, run as a reader would paste it: in the
System folder of a sample game laid out for Vulkan, from a shell without a display or a runtime
folder of its own. It ends 0, makes the Room shot, and prints no error line (such as SDL's and
Mesa's complaint that XDG_RUNTIME_DIR is not set). Its frame count is cut to what the first shot
needs.

    python3 tests/Launch/readme_xvfb_test.py PROGRAM FIXTURE-FOLDER
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))

import sample_game  # noqa: E402

FRAMES = "-HARNESSFRAMES=12"


def example():
    """The README's shell block that runs xvfb-run, with the frame count cut."""
    blocks = re.findall(r"```sh\n(.*?)```", (ROOT / "README.md").read_text(), re.DOTALL)
    found = [block for block in blocks if "xvfb-run" in block]
    assert len(found) == 1, found
    assert "-HARNESSFRAMES=120" in found[0], found[0]
    return found[0].replace("-HARNESSFRAMES=120", FRAMES)


def main():
    program, fixture = sys.argv[1], sys.argv[2]
    for tool in ("xvfb-run", "Xvfb"):
        if not shutil.which(tool):
            print("FAILED: %s is missing: install Debian's xvfb (scripts/setup does)" % tool)
            return 1
    with tempfile.TemporaryDirectory(prefix="VoReadmeXvfb-") as folder:
        system = sample_game.lay_out(Path(folder) / "Game", program, fixture, on_vulkan=True)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR")}
        env["ASAN_OPTIONS"] = "detect_leaks=0"
        # mktemp's folder for the runtime goes under the test's own.
        env["TMPDIR"] = folder
        run = subprocess.run(["bash", "-c", example()], cwd=system, env=env, capture_output=True, text=True,
                             errors="replace", timeout=600)
        output = run.stdout + run.stderr
        errors = [line for line in output.splitlines() if re.search(r"error|XDG_RUNTIME_DIR", line, re.IGNORECASE)]
        failures = []
        if run.returncode != 0:
            failures.append("the example ended with %d:\n%s" % (run.returncode, output[-3000:]))
        if errors:
            failures.append("the example printed %r" % errors)
        if not (system / "Room.bmp").exists():
            failures.append("the example made no Room shot: %s" % sorted(path.name for path in system.iterdir()))
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
