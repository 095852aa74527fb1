#!/usr/bin/env python3
"""Real client processes log in to the program as a dedicated server on 127.0.0.1 through a
relay that loses datagrams (tests/tools/lossy_relay.py): each is welcomed within a few seconds
of its greeting, whether the relay loses each client's first LOGIN or a tenth of all datagrams
both ways.

    lossy_login_test.py TARVEX FIXTURE CASE

CASE is "first-login" (two clients, one after the other) or "tenth" (twenty clients, five at a time).
"""
import sys
import tempfile
import threading
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "IpDrv"))
sys.path.insert(0, str(ROOT / "tests" / "Launch"))

import login_flood  # noqa: E402
import ports  # noqa: E402
import lossy_relay  # noqa: E402
from server_client_test import game_folder  # noqa: E402

# Well under the 30 seconds after which a client gives up: a lost line goes again each second.
WELCOME_SECONDS = 10.0
# (what the relay loses, clients, clients at a time).
CASES = {"first-login": (lossy_relay.first_login_lost, 2, 1),
         "tenth": (lambda: lossy_relay.random_loss(0.1, 156), 20, 5)}


def main():
    program, fixture, case = sys.argv[1], sys.argv[2], sys.argv[3]
    loses, count, at_once = CASES[case]
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoLossyLogin-") as folder:
        game = game_folder(Path(folder) / "Server", program, fixture)
        clients = [game_folder(Path(folder) / ("Client%i" % i), program, fixture) for i in range(at_once)]
        server = login_flood.TimedProcess(game, ["SampleMap", "-server", ports.ANY_PORT,
                                                 "-HARNESSFRAMES=1000000"])
        relay = None
        try:
            port = server.listening_port(120)
            if port is None:
                failures.append("the server never listened")
                return 1
            relay = lossy_relay.Relay(port, loses())
            times = []
            for first in range(0, count, at_once):
                batch = [None] * min(at_once, count - first)

                def log_in(index):
                    batch[index] = login_flood.client_login_time(clients[index], relay.port, seconds=WELCOME_SECONDS)
                threads = [threading.Thread(target=log_in, args=(i,)) for i in range(len(batch))]
                for thread in threads:
                    thread.start()
                for thread in threads:
                    thread.join()
                times += batch
            print("%s: welcomes after %r s; the relay lost %r, passed %r" %
                  (case, [round(t, 2) if t is not None else None for t in times], relay.lost, relay.passed))
            late = [t for t in times if t is None]
            if late:
                failures.append("%i of %i clients were not welcomed within %.0f s" % (len(late), count, WELCOME_SECONDS))
            if case == "first-login" and relay.lost["up"] != count:
                failures.append("the relay lost %i LOGINs, not one a client" % relay.lost["up"])
        finally:
            if relay:
                relay.close()
            login_flood.end_test(server, failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
