#!/usr/bin/env python3
"""What a start says of the marker "Running.ini" that it finds in its folder, on real processes
of the program in one sample game folder, a table of how the first run was left:

- running: a dedicated server goes on while a second run starts and ends beside it; the second
  says that another run is going on there, not that the last run did not exit cleanly, and its
  orderly exit leaves the running server's marker; the server's own orderly exit removes it;
- killed: a server ended by SIGKILL leaves its marker; the next start says that the last run did
  not exit cleanly, and removes the marker at its orderly exit.

    python3 tests/Launch/running_marker_test.py PROGRAM FIXTURE-FOLDER
"""
import os
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "Launch"))

import ports  # noqa: E402
from server_client_test import game_folder  # noqa: E402

LIVE = "Init: Another run of the program is going on in this folder (it holds Running.ini)"
UNCLEAN = "Init: The last run didn't exit cleanly (Running.ini is still there)"
# How the first run is left, what the second must say and must not, whether the marker is
# there once the second ended, and how the first then ends.
CASES = (
    ("running", None, LIVE, UNCLEAN, True),
    ("killed", signal.SIGKILL, UNCLEAN, LIVE, False),
)


def environment():
    env = dict(os.environ, SDL_VIDEO_DRIVER="dummy")
    env.pop("DISPLAY", None)
    return env


def run(system, args, log):
    return subprocess.Popen([str(system / "Tarvex")] + args + ["LOG=" + log], cwd=system, env=environment(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")


def text_of(path):
    return path.read_text(errors="replace") if path.exists() else ""


def check_case(system, case, failures):
    name, first_end, said, not_said, marker_stays = case
    first = run(system, ["SampleMap", "-server", ports.ANY_PORT], name + "-first.log")
    try:
        if ports.port_in_log(system / (name + "-first.log"), first) is None:
            failures.append("%s: the first run never listened: %s" % (name, text_of(system / (name + "-first.log"))))
            return
        if first_end:
            first.send_signal(first_end)
            first.wait(60)
        second = run(system, ["SampleMap", "-HARNESS", "-HARNESSFRAMES=3"], name + "-second.log")
        _, errors = second.communicate(timeout=120)
        log = text_of(system / (name + "-second.log"))
        if second.returncode != 0:
            failures.append("%s: the second run ended with %d: %s" % (name, second.returncode, errors[-2000:]))
        if said not in log.splitlines() or not_said in log:
            failures.append("%s: the second run's log does not say only %r:\n%s" % (name, said, log[-3000:]))
        if (system / "Running.ini").exists() != marker_stays:
            failures.append("%s: after the second run Running.ini is %s" % (
                name, "there" if (system / "Running.ini").exists() else "gone"))
        if first.poll() is None:
            first.send_signal(signal.SIGINT)
            if first.wait(60) != 0:
                failures.append("%s: the first run ended with %s" % (name, first.returncode))
        if (system / "Running.ini").exists():
            failures.append("%s: Running.ini stays after both runs ended" % name)
    finally:
        if first.poll() is None:
            first.kill()
            first.wait()


def main():
    program, fixture = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoRunningMarker-") as folder:
        system = game_folder(Path(folder) / "Game", program, fixture) / "System"
        for case in CASES:
            check_case(system, case, failures)
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
