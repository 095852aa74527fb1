#!/usr/bin/env python3
"""The program as a dedicated server on 127.0.0.1 while forged greetings flood it: honest
clients (tests/tools/game_peer.py, and the program itself as a client) log in within two seconds
throughout, and the flood leaves next to nothing in the server's log and on its terminal.

    login_flood_test.py TARVEX FIXTURE

The forged greetings (tests/tools/login_flood.py) come from senders the server has never seen:
bursts of 9 and of 100 bearing the honest client's own address, then a few seconds each at 200
and at 2,000 a second from many addresses of 127.0.x.y; then, truly forged from a raw socket,
2,000 a second bearing the honest client's own address (127.0.0.1, any port) and 20,000 a second
from 4,000 addresses, while a client process of a second game folder logs in too. Over a flood
of forged greetings alone, the server's Tarvex.log and standard output grow by under 8 bytes a
greeting. The server's memory stays within a bound, and, once they have gone quiet, its reports
of the clients it dropped add up to every connection it opened that never logged in. Its CPU
time under each flood is printed.
"""
import os
import re
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "IpDrv"))
sys.path.insert(0, str(ROOT / "tests" / "Launch"))

import login_flood  # noqa: E402
import ports  # noqa: E402
from server_client_test import game_folder  # noqa: E402
from udp_login_test import log_of  # noqa: E402

FLOOD_SECONDS = 3.0
RATES = (200, 2000)
BURSTS = (9, 100)
# Truly forged floods: (what, greetings a second, the addresses they bear).
FORGED = (("2,000 forged greetings a second bearing its own address", 2000, "127.0.0.1"),
          ("20,000 forged greetings a second from 4,000 addresses", 20000, "many"))
# The forged flood over which the log's and the terminal's growth is measured.
QUIET_FLOOD = (2000, 3.0)
MAX_BYTES_PER_GREETING = 8.0
# A forged flood runs at most this long; it is stopped once its honest logins are done.
MAX_FLOOD_SECONDS = 120
# Longer than the server waits on a silent client before dropping it, and its report's second.
QUIET_SECONDS = 6.5
# What the server's memory may grow by under the floods: nothing is kept for a greeting, so
# this is far above what it needs and far below what a connection kept per greeting would take
# (6,000 of them at some 25 KB).
MAX_GROWTH_KB = 96 * 1024
# A bound of its own on the run, should the test never stop it.
SERVER_FRAMES = 20000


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
    dropped = sum(int(n) for n in re.findall(r"^DevNet: (?:.*; )?Dropped (\d+) clients", log, re.MULTILINE))
    print("connections opened %i, logged in %i, reported dropped %i" % (opened, welcomed, dropped))
    if dropped != opened - welcomed:
        failures.append("the drop reports count %i; %i connections opened, %i logged in" % (dropped, opened, welcomed))


def output_bytes(game, server):
    log = game / "System" / "Tarvex.log"
    return (log.stat().st_size if log.exists() else 0) + server.bytes


def forged_flood(name, rate, addresses, port, client_game, server, failures):
    """The honest peer's logins and one client process's while the forged flood runs."""
    cpu = login_flood.cpu_seconds(server.process.pid)
    begin = time.time()
    flood = login_flood.start_flood(port, rate, MAX_FLOOD_SECONDS, addresses, forged=True)
    times = login_flood.timed_logins(port, FLOOD_SECONDS)
    client = login_flood.client_login_time(client_game, port)
    flood.send_signal(2)
    sent = login_flood.sent_by(flood)
    seconds = time.time() - begin
    print("%s: %i sent in %.1f s, server CPU %.0f%% of a core" %
          (name, sent, seconds, 100.0 * (login_flood.cpu_seconds(server.process.pid) - cpu) / seconds))
    check_logins(name, times, failures)
    check_logins(name + ", the client process", [client], failures)


def quiet_flood(game, port, server, failures):
    """A forged flood with no honest client: what it adds to the log and the terminal."""
    rate, seconds = QUIET_FLOOD
    time.sleep(1.5)  # the reports of what came before are out
    before = output_bytes(game, server)
    flood = login_flood.start_flood(port, rate, seconds, "many", forged=True)
    sent = login_flood.sent_by(flood)
    time.sleep(1.5)  # its last report is out
    grown = output_bytes(game, server) - before
    print("%i forged greetings wrote %i bytes to the log and the terminal: %.2f a greeting" %
          (sent, grown, grown / max(sent, 1)))
    if grown > MAX_BYTES_PER_GREETING * sent:
        failures.append("%i forged greetings wrote %i bytes to the log and the terminal" % (sent, grown))


def main():
    program, fixture = sys.argv[1], sys.argv[2]
    # The address checker keeps freed memory from reuse for a while: its share would hide
    # whether the server's own memory stays bounded.
    os.environ["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=16"
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoLoginFlood-") as folder:
        game = game_folder(Path(folder) / "A", program, fixture)
        client_game = game_folder(Path(folder) / "B", program, fixture)
        server = login_flood.TimedProcess(game, ["SampleMap", "-server", ports.ANY_PORT,
                                                 "-HARNESSFRAMES=%i" % SERVER_FRAMES])
        port = server.listening_port(120)
        if port is None:
            print("FAIL: the server never listened")
            server.stop()
            return 1
        check_logins("no flood", [login_flood.login_time(port)], failures)
        for burst in BURSTS:
            login_flood.send_greetings(port, burst, ["127.0.0.1"])
            check_logins("after %i forged greetings from its address" % burst, [login_flood.login_time(port)],
                         failures)
        before = login_flood.resident_kb(server.process.pid)
        peak = before
        for rate in RATES:
            cpu = login_flood.cpu_seconds(server.process.pid)
            flood = login_flood.start_flood(port, rate, FLOOD_SECONDS, "many")
            times = login_flood.timed_logins(port, FLOOD_SECONDS)
            login_flood.sent_by(flood)
            peak = max(peak, login_flood.resident_kb(server.process.pid))
            print("server CPU at %i greetings a second: %.0f%% of a core" %
                  (rate, 100.0 * (login_flood.cpu_seconds(server.process.pid) - cpu) / FLOOD_SECONDS))
            check_logins("%i forged greetings a second" % rate, times, failures)
        for name, rate, addresses in FORGED:
            forged_flood(name, rate, addresses, port, client_game, server, failures)
            peak = max(peak, login_flood.resident_kb(server.process.pid))
        quiet_flood(game, port, server, failures)
        print("server memory: %i KB before the floods, %i KB at most after them" % (before, peak))
        if peak - before > MAX_GROWTH_KB:
            failures.append("the server grew by %i KB under the floods" % (peak - before))
        time.sleep(QUIET_SECONDS)
        if server.stop() != 0:
            failures.append("the server did not end cleanly")
        check_drop_reports(log_of(game), failures)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
