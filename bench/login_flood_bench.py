#!/usr/bin/env python3
"""The dedicated server's login under floods of forged greetings, on 127.0.0.1.

    login_flood_bench.py [TARVEX FIXTURE]

(or TARVEX_PROGRAM and TARVEX_FIXTURE_DIR; by default the test build's, build/test). Runs
SampleMap of the sample game as a dedicated server and, for 10 s each, forged greetings at 200
and at 2,000 a second from many addresses of 127.0.x.y (tests/tools/login_flood.py), and bursts
of 9 and 100 bearing the honest client's own address; an honest client (tests/tools/game_peer.py)
logs in again and again meanwhile. Prints each phase's login times, the server's CPU time as a
share of a core and its resident memory, sampled every half second; each phase's login times
and the memory of each flood are compared with the unflooded phase's, in the line that every
benchmark prints (bench/BenchSupport.h): the least and the median, and their ratios.
"""
import os
import signal
import statistics
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "IpDrv"))
sys.path.insert(0, str(ROOT / "tests" / "Launch"))

import login_flood  # noqa: E402
from login_flood_test import listening  # noqa: E402
from server_client_test import game_folder  # noqa: E402
from udp_login_test import start  # noqa: E402
from udp_server_test import free_port  # noqa: E402

FLOOD_SECONDS = 10.0
RATES = (200, 2000)
BURSTS = (9, 100)
SAMPLE_SECONDS = 0.5


def receive_buffer_errors():
    """Datagrams the kernel dropped for full receive queues, machine-wide."""
    lines = [line.split() for line in Path("/proc/net/snmp").read_text().splitlines() if line.startswith("Udp:")]
    return int(lines[1][lines[0].index("RcvbufErrors")])


class MemorySampler:
    """The server's resident memory every half second while it runs, from a thread of its own."""

    def __init__(self, pid):
        self.pid, self.samples, self.running = pid, [], True
        self.thread = threading.Thread(target=self.sample)
        self.thread.start()

    def sample(self):
        while self.running:
            self.samples.append(login_flood.resident_kb(self.pid))
            time.sleep(SAMPLE_SECONDS)

    def stop(self):
        self.running = False
        self.thread.join()


def report_logins(what, times):
    taken = [t for t in times if t is not None]
    print("%s: %i logins, %i failed, median %.3f s, max %.3f s, over %.0f s: %i" % (
        what, len(times), len(times) - len(taken), statistics.median(taken) if taken else -1.0,
        max(taken) if taken else -1.0, login_flood.LOGIN_SECONDS,
        sum(1 for t in times if t is None or t > login_flood.LOGIN_SECONDS)))


def print_comparison(what, ours, other, theirs, scale, unit):
    """One comparison in the benchmarks' form, as PrintComparison prints it."""
    line = "%s: ours min %.3f median %.3f %s, %s min %.3f median %.3f %s" % (
        what, min(ours, default=-1.0) * scale, statistics.median(ours) * scale if ours else -1.0, unit, other,
        min(theirs, default=-1.0) * scale, statistics.median(theirs) * scale if theirs else -1.0, unit)
    if not theirs or min(theirs) <= 0:
        line += ", %s did not run" % other
    elif not ours:
        line += ", ours gave no figure"
    else:
        line += ", ratio min %.2f median %.2f" % (min(ours) / min(theirs), statistics.median(ours) /
                                                  statistics.median(theirs))
    print(line)


def compare_logins(what, times, unflooded):
    report_logins(what, times)
    print_comparison("login, " + what, [t for t in times if t is not None], "no flood",
                     [t for t in unflooded if t is not None], 1e3, "ms")


def main(argv):
    program = Path(argv[0] if argv else os.environ.get("TARVEX_PROGRAM", ROOT / "build/test/System/Tarvex"))
    fixture = Path(argv[1] if len(argv) > 1 else os.environ.get("TARVEX_FIXTURE_DIR", ROOT / "build/test/tests/Fixture"))
    print("no peer: no other server of this protocol exists to flood; figures of the server alone")
    with tempfile.TemporaryDirectory(prefix="VoLoginFloodBench-") as folder:
        game = game_folder(Path(folder) / "A", program, fixture)
        port = free_port()
        server = start(game, ["SampleMap", "-server", "-PORT=%i" % port, "-HARNESSFRAMES=100000"])
        if not listening(game):
            print("the server never listened")
            server.kill()
            return 1
        sampler = MemorySampler(server.pid)
        unflooded = login_flood.timed_logins(port, 2.0)
        unflooded_memory = list(sampler.samples)
        report_logins("no flood", unflooded)
        for burst in BURSTS:
            login_flood.send_greetings(port, burst, ["127.0.0.1"])
            compare_logins("after %i forged greetings from its own address" % burst, [login_flood.login_time(port)],
                           unflooded)
        for rate in RATES:
            before = len(sampler.samples)
            cpu = login_flood.cpu_seconds(server.pid)
            dropped = receive_buffer_errors()
            flood = login_flood.start_flood(port, rate, FLOOD_SECONDS, "many")
            begin = time.time()
            times = login_flood.timed_logins(port, FLOOD_SECONDS)
            flood.wait()
            seconds = time.time() - begin
            used = login_flood.cpu_seconds(server.pid) - cpu
            compare_logins("%i forged greetings a second for %.0f s" % (rate, FLOOD_SECONDS), times, unflooded)
            print("server CPU at %i greetings a second: %.1f%% of a core" % (rate, 100.0 * used / seconds))
            print("datagrams the kernel dropped for full receive queues meanwhile (all sockets): %i" %
                  (receive_buffer_errors() - dropped))
            during = sampler.samples[before:] or [0]
            print("server memory at %i greetings a second: %.1f to %.1f MB" % (rate, min(during) / 1024.0,
                                                                              max(during) / 1024.0))
            print_comparison("server memory at %i greetings a second" % rate, during, "no flood", unflooded_memory,
                             1 / 1024.0, "MB")
        sampler.stop()
        print("server memory: %.1f MB at first, %.1f MB at most" % (sampler.samples[0] / 1024.0,
                                                                    max(sampler.samples) / 1024.0))
        server.send_signal(signal.SIGINT)
        server.communicate(timeout=120)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
