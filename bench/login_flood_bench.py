#!/usr/bin/env python3
"""The dedicated server's login under floods of forged greetings, on 127.0.0.1.

    login_flood_bench.py [TARVEX FIXTURE]

(or TARVEX_PROGRAM and TARVEX_FIXTURE_DIR; by default the test build's, build/test). Runs
SampleMap of the sample game as a dedicated server and, for some seconds each, greetings truly
forged from a raw socket (tests/tools/login_flood.py; it needs CAP_NET_RAW) at 2,000 and at
20,000 a second, from 4,000 addresses of 127.0.x.y and bearing the honest client's own address
(127.0.0.1, any port). Meanwhile an honest client (tests/tools/game_peer.py) logs in again and
again, and so do real client processes of a second game folder (the program itself, timed from
its greeting to its welcome). Prints each phase's login times, the server's CPU time as a share
of a core, its resident memory (sampled every half second), and the bytes its Tarvex.log and its
standard output grew by per forged greeting; each phase's login times and memory are compared
with the unflooded phase's of the same run, in the line that every benchmark prints
(bench/BenchSupport.h): the least and the median, and their ratios.

Then the rows of loss and of a blind sweep: client processes log in through a relay that loses
each one's first LOGIN, and through one that loses a tenth of all datagrams both ways
(tests/tools/lossy_relay.py), their times from greeting to welcome compared with the unflooded
ones; and a client process joined in play stays through sweeps of forged closes, HELLOs and
LOGINs at every ephemeral port of its address (tests/tools/blind_sweep.py), then through forged
actor-channel bunches at its guessed port both ways, with the sweeps' rate, the server's CPU
time and what its reports counted.
"""
import os
import re
import signal
import statistics
import subprocess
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
import lossy_relay  # noqa: E402
import ports  # noqa: E402
from server_client_test import game_folder  # noqa: E402

FLOOD_SECONDS = 8.0
# (greetings a second, the addresses they bear: "many" or the honest client's own).
FLOODS = ((2000, "many"), (2000, "127.0.0.1"), (20000, "many"), (20000, "127.0.0.1"))
CLIENT_PROCESSES = 3
SAMPLE_SECONDS = 0.5
# A flood runs at most this long; it is stopped once its logins are done.
MAX_FLOOD_SECONDS = 300
# (what the relay loses, its name): client processes log in through each.
LOSSES = ((lossy_relay.first_login_lost, "each client's first LOGIN lost"),
          (lambda: lossy_relay.random_loss(0.1, 156), "a tenth of the datagrams lost both ways"))
LOSSY_LOGINS = 6
LOSSY_WELCOME_SECONDS = 30.0
SWEEPS = 3
SWEEP_RATE = 50000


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


def address_text(addresses):
    return "4,000 addresses" if addresses == "many" else "the client's own address"


def output_bytes(game, server):
    log = game / "System" / "Tarvex.log"
    return (log.stat().st_size if log.exists() else 0) + server.bytes


def client_logins(client_game, port, count):
    return [login_flood.client_login_time(client_game, port) for _ in range(count)]


def flood_phase(rate, addresses, port, game, client_game, server, sampler, unflooded, unflooded_memory):
    what = "%i forged greetings a second from %s" % (rate, address_text(addresses))
    before = len(sampler.samples)
    cpu = login_flood.cpu_seconds(server.process.pid)
    dropped = receive_buffer_errors()
    written = output_bytes(game, server)
    begin = time.time()
    flood = login_flood.start_flood(port, rate, MAX_FLOOD_SECONDS, addresses, forged=True)
    times = login_flood.timed_logins(port, FLOOD_SECONDS)
    processes = client_logins(client_game, port, CLIENT_PROCESSES)
    flood.send_signal(signal.SIGINT)
    sent = login_flood.sent_by(flood)
    seconds = time.time() - begin
    used = login_flood.cpu_seconds(server.process.pid) - cpu
    time.sleep(1.5)  # the server's last report of the flood is out
    grown = output_bytes(game, server) - written
    compare_logins(what + ", the scripted client", times, unflooded["peer"])
    compare_logins(what + ", client processes", processes, unflooded["process"])
    print("%s: %i sent in %.1f s (%.0f a second)" % (what, sent, seconds, sent / seconds))
    print("server CPU at %s: %.1f%% of a core" % (what, 100.0 * used / seconds))
    print("server log and terminal at %s: %i bytes, %.3f a forged greeting (honest logins' lines included)" %
          (what, grown, grown / max(sent, 1)))
    print("datagrams the kernel dropped for full receive queues meanwhile (all sockets): %i" %
          (receive_buffer_errors() - dropped))
    during = sampler.samples[before:] or [0]
    print("server memory at %s: %.1f to %.1f MB" % (what, min(during) / 1024.0, max(during) / 1024.0))
    print_comparison("server memory at " + what, during, "no flood", unflooded_memory, 1 / 1024.0, "MB")


def loss_phase(loses, what, port, client_game, unflooded):
    relay = lossy_relay.Relay(port, loses())
    try:
        times = [login_flood.client_login_time(client_game, relay.port, seconds=LOSSY_WELCOME_SECONDS)
                 for _ in range(LOSSY_LOGINS)]
    finally:
        relay.close()
    compare_logins(what + ", client processes", times, unflooded["process"])
    print("%s: the relay lost %r and passed %r datagrams" % (what, relay.lost, relay.passed))


def sweep_phase(port, game, client_game, server):
    """A client process joined in play while blind sweeps forge closes, HELLOs and LOGINs at
    every ephemeral port of its address."""
    what = "blind sweeps at a joined player's address"
    joined = len([line for _, line in list(server.lines) if "Join succeeded" in line])
    client = login_flood.TimedProcess(client_game, ["127.0.0.1:%i" % port, "-HARNESSFRAMES=1000000"])
    try:
        end = time.time() + 120
        while time.time() < end and len([line for _, line in list(server.lines) if "Join succeeded" in line]) <= joined:
            time.sleep(0.1)
        cpu = login_flood.cpu_seconds(server.process.pid)
        begin = time.time()
        sent = 0
        for _ in range(SWEEPS):
            output = subprocess.run([sys.executable, str(ROOT / "tests" / "tools" / "blind_sweep.py"), str(port),
                                     str(SWEEP_RATE), "60", "127.0.0.1"], stdout=subprocess.PIPE, text=True).stdout
            sent += int(output.split()[-1]) if output.split() else 0
        seconds = time.time() - begin
        used = login_flood.cpu_seconds(server.process.pid) - cpu
        opened = re.findall(r"NetComeGo: Open .* 127\.0\.0\.1:(\d+)", "\n".join(line for _, line in list(server.lines)))
        aimed = 0
        for _ in range(SWEEPS if opened else 0):
            output = subprocess.run([sys.executable, str(ROOT / "tests" / "tools" / "blind_sweep.py"), "actors",
                                     str(port), opened[-1]], stdout=subprocess.PIPE, text=True).stdout
            aimed += int(output.split()[-1]) if output.split() else 0
            time.sleep(1.0)
        time.sleep(1.5)  # the server's last report of the sweeps is out
        lost = [line.strip() for _, line in list(client.lines)
                if any(said in line for said in ("Nothing heard", "closed the connection", "closing the connection",
                                                 "Rejected", "Export travel for"))]
    finally:
        client.stop()
    refused = sum(int(n) for _, line in list(server.lines)[-200:]
                  for n in re.findall(r"Ignored (\d+) packets outside their connection's flow", line))
    print("%s: %i sent in %.1f s (%.0f a second), then %i aimed at its actor channels both ways; the player %s, "
          "packets outside their connection's flow in the server's last reports: %i"
          % (what, sent, seconds, sent / seconds, aimed, "was dropped: %r" % lost[:3] if lost else "stayed", refused))
    print("server CPU at %s: %.1f%% of a core" % (what, 100.0 * used / seconds))


def main(argv):
    program = Path(argv[0] if argv else os.environ.get("TARVEX_PROGRAM", ROOT / "build/test/System/Tarvex"))
    fixture = Path(argv[1] if len(argv) > 1 else os.environ.get("TARVEX_FIXTURE_DIR", ROOT / "build/test/tests/Fixture"))
    print("no peer: no other server of this protocol exists to flood; figures of the server alone")
    with tempfile.TemporaryDirectory(prefix="VoLoginFloodBench-") as folder:
        game = game_folder(Path(folder) / "A", program, fixture)
        client_game = game_folder(Path(folder) / "B", program, fixture)
        server = login_flood.TimedProcess(game, ["SampleMap", "-server", ports.ANY_PORT,
                                                 "-HARNESSFRAMES=1000000"])
        port = server.listening_port(120)
        if port is None:
            print("the server never listened")
            server.stop()
            return 1
        sampler = MemorySampler(server.process.pid)
        unflooded = {"peer": login_flood.timed_logins(port, 2.0),
                     "process": client_logins(client_game, port, CLIENT_PROCESSES)}
        unflooded_memory = list(sampler.samples)
        report_logins("no flood, the scripted client", unflooded["peer"])
        report_logins("no flood, client processes", unflooded["process"])
        for rate, addresses in FLOODS:
            flood_phase(rate, addresses, port, game, client_game, server, sampler, unflooded, unflooded_memory)
        for loses, what in LOSSES:
            loss_phase(loses, what, port, client_game, unflooded)
        sweep_phase(port, game, client_game, server)
        sampler.stop()
        print("server memory: %.1f MB at first, %.1f MB at most" % (sampler.samples[0] / 1024.0,
                                                                    max(sampler.samples) / 1024.0))
        server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
