#!/usr/bin/env python3
"""The program as a dedicated server on 127.0.0.1 while forged greetings flood it: an honest
client (tests/tools/game_peer.py) logs in within two seconds throughout.

    login_flood_test.py TARVEX FIXTURE

The forged greetings come from senders the server has never seen (tests/tools/login_flood.py):
bursts of 9 and of 100 bearing the honest client's own address, then a few seconds each at 200
and at 2,000 a second from many addresses of 127.0.x.y. The server's memory stays within a
bound, and, once they have gone quiet, its reports of the clients it dropped add up to every
connection it opened that never logged in. Its CPU time under each flood is printed.
"""
import os
import re
import signal
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "IpDrv"))
sys.path.insert(0, str(ROOT / "tests" / "Launch"))

import login_flood  # noqa: E402
from server_client_test import game_folder  # noqa: E402
from udp_login_test import log_of, start  # noqa: E402
from udp_server_test import free_port  # noqa: E402

FLOOD_SECONDS = 3.0
RATES = (200, 2000)
BURSTS = (9, 100)
# Longer than the server waits on a silent client before dropping it, and its report's second.
QUIET_SECONDS = 6.5
# What the server's memory may grow by under the floods: the clients awaiting their login are
# bounded, so this is far above what it needs and far below what a connection kept per
# greeting would take (6,000 of them at some 25 KB).
MAX_GROWTH_KB = 96 * 1024
# A bound of its own on the run, should the test never stop it.
SERVER_FRAMES = 3000


def listening(game, seconds=120):
    end = time.time() + seconds
    while time.time() < end:
        if "TcpNetDriver on port" in log_of(game):
            return True
        time.sleep(0.1)
    return False


def check_logins(name, times, failures):
    slow = [round(t, 2) if t is not None else None for t in times
            if t is None or t > login_flood.LOGIN_SECONDS]
    if slow:
        failures.append("%s: %i of %i honest logins took over %.0f s: %r" %
                        (name, len(slow), len(times), login_flood.LOGIN_SECONDS, slow))
    print("%s: %i logins, slowest %.3f s" % (name, len(times), max(t or 99.0 for t in times)))


def check_drop_reports(log, failures):
    opened = len(re.findall(r"^NetComeGo: Open ", log, re.MULTILINE))
    welcomed = len(re.findall(r"^DevNet: Login request: ", log, re.MULTILINE))
    dropped = sum(int(n) for n in re.findall(r"^DevNet: Dropped (\d+) clients", log, re.MULTILINE))
    print("connections opened %i, logged in %i, reported dropped %i" % (opened, welcomed, dropped))
    if dropped != opened - welcomed:
        failures.append("the drop reports count %i; %i connections opened, %i logged in" % (dropped, opened, welcomed))


def main():
    program, fixture = sys.argv[1], sys.argv[2]
    # The address checker keeps freed memory from reuse for a while: its share would hide
    # whether the server's own memory stays bounded.
    os.environ["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=16"
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoLoginFlood-") as folder:
        game = game_folder(Path(folder) / "A", program, fixture)
        port = free_port()
        server = start(game, ["SampleMap", "-server", "-PORT=%i" % port, "-HARNESSFRAMES=%i" % SERVER_FRAMES])
        if not listening(game):
            failures.append("the server never listened")
        check_logins("no flood", [login_flood.login_time(port)], failures)
        for burst in BURSTS:
            login_flood.send_greetings(port, burst, ["127.0.0.1"])
            check_logins("after %i forged greetings from its address" % burst, [login_flood.login_time(port)],
                         failures)
        before = login_flood.resident_kb(server.pid)
        peak = before
        for rate in RATES:
            cpu = login_flood.cpu_seconds(server.pid)
            flood = login_flood.start_flood(port, rate, FLOOD_SECONDS, "many")
            times = login_flood.timed_logins(port, FLOOD_SECONDS)
            flood.wait()
            peak = max(peak, login_flood.resident_kb(server.pid))
            print("server CPU at %i greetings a second: %.0f%% of a core" %
                  (rate, 100.0 * (login_flood.cpu_seconds(server.pid) - cpu) / FLOOD_SECONDS))
            check_logins("%i forged greetings a second" % rate, times, failures)
        print("server memory: %i KB before the floods, %i KB at most after them" % (before, peak))
        if peak - before > MAX_GROWTH_KB:
            failures.append("the server grew by %i KB under the floods" % (peak - before))
        time.sleep(QUIET_SECONDS)
        server.send_signal(signal.SIGINT)
        try:
            server.communicate(timeout=120)
        except Exception:
            server.kill()
            server.communicate()
            failures.append("the server did not end")
        check_drop_reports(log_of(game), failures)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
