#!/usr/bin/env python3
"""The program as a dedicated server on 127.0.0.1 with a real client process joined in play,
while a blind sender who knows the player's address sweeps every ephemeral port of it with
datagrams truly forged from a raw socket (tests/tools/blind_sweep.py): closes of control channel
0, refused HELLOs and wrong LOGINs at small sequences, in packets of random numbers. Then, the
player's port guessed, forged packets of every part of the packet numbers bear malformed
remote calls and openings on the first actor channels, to the server as from the player and to
the player as from the server, with an unreliable FAILURE line on control channel 0 to the player
(tests/tools/blind_sweep.py actors). The player stays: neither
side closes its connection through the sweeps, the server reports the packets it did not take
and both report the bunches they dropped; once the client process ends, the server closes its
connection (so that the check sees a drop when there is one).

    blind_sweep_test.py TARVEX FIXTURE
"""
import re
import subprocess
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

SWEEPS = 3
RATE = 50000
# A sweep runs at most this long; at its rate it takes some 2.3 s.
MAX_SWEEP_SECONDS = 60
CLOSE_LINE = "NetComeGo: Close "
ACTOR_ROUNDS = 3
DROPPED_BUNCHES = "bunches whose content did not hold together"
# What a client says as it leaves a server, of its own accord or not, or as it takes the line
# that sends it away (it travels then, and its link goes without a word of its own).
CLIENT_LEFT = ("Nothing heard", "closed the connection", "closing the connection", "Rejected", "received: FAILURE")


def lines_with(process, text):
    return [line.strip() for _, line in list(process.lines) if text in line]


def main():
    program, fixture = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoBlindSweep-") as folder:
        game = game_folder(Path(folder) / "A", program, fixture)
        client_game = game_folder(Path(folder) / "B", program, fixture)
        server = login_flood.TimedProcess(game, ["SampleMap", "-server", ports.ANY_PORT,
                                                 "-HARNESSFRAMES=1000000"])
        client = None
        try:
            port = server.listening_port(120)
            if port is None:
                failures.append("the server never listened")
                return 1
            client = login_flood.TimedProcess(client_game, ["127.0.0.1:%i" % port, "-HARNESSFRAMES=1000000"])
            if server.when("Join succeeded", 120) is None:
                failures.append("the client never joined")
                return 1
            for sweep in range(SWEEPS):
                begin = time.time()
                sent = subprocess.run([sys.executable, str(ROOT / "tests" / "tools" / "blind_sweep.py"), str(port),
                                       str(RATE), str(MAX_SWEEP_SECONDS), "127.0.0.1"],
                                      stdout=subprocess.PIPE, text=True, check=True).stdout.split()[-1]
                print("sweep %i: %s forged datagrams in %.1f s" % (sweep + 1, sent, time.time() - begin))
            opened = re.search(r"NetComeGo: Open .* 127\.0\.0\.1:(\d+)", "\n".join(lines_with(server, "NetComeGo: Open")))
            if opened is None:
                failures.append("the server named no address of the player")
                return 1
            for round in range(ACTOR_ROUNDS):
                sent = subprocess.run([sys.executable, str(ROOT / "tests" / "tools" / "blind_sweep.py"), "actors",
                                       str(port), opened.group(1)],
                                      stdout=subprocess.PIPE, text=True, check=True).stdout.split()[-1]
                print("actor channels, round %i: %s forged datagrams" % (round + 1, sent))
                time.sleep(1.0)
            time.sleep(2.0)  # whatever the sweeps did is done, and the reports are out
            for side, process in (("server", server), ("client", client)):
                print("the %s's reports of dropped bunches: %r" % (side, lines_with(process, DROPPED_BUNCHES)[-3:]))
            if not lines_with(server, DROPPED_BUNCHES) or not lines_with(client, DROPPED_BUNCHES):
                failures.append("a side reported no bunch it dropped")
            closed = lines_with(server, CLOSE_LINE)
            if closed:
                failures.append("the server closed a connection during the sweeps: %r" % closed)
            reports = lines_with(server, "packets outside their connection's flow")
            print("the server's reports: %r" % reports[-3:])
            if not reports:
                failures.append("the server reported no packet it did not take")
            for said in CLIENT_LEFT:
                if lines_with(client, said):
                    failures.append("the client says: %r" % lines_with(client, said))
            client.stop()
            client = None
            if server.when(CLOSE_LINE, 60) is None:
                failures.append("the server never closed the connection of the client that ended")
        finally:
            if client:
                client.stop()
            login_flood.end_test(server, failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
