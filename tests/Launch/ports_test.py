#!/usr/bin/env python3
"""The tests' port helpers (tests/tools/ports.py) used by many at once, as `ctest -j` runs them:
dedicated servers started together, each on a port of the system's choice (-PORT=0) read from its
own line, beside ports held by sockets of the test's own. Every server gets a port of its own,
none of them a held one, and each answers a greeting on the port it named; every server then ends
in order.

    python3 tests/Launch/ports_test.py PROGRAM FIXTURE-FOLDER
"""
import os
import signal
import socket
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "Launch"))

import game_peer  # noqa: E402
import ports  # noqa: E402
from server_client_test import game_folder  # noqa: E402

SERVERS = 6
HELD = 40


def start(system):
    env = dict(os.environ, SDL_VIDEO_DRIVER="dummy")
    env.pop("DISPLAY", None)
    return subprocess.Popen([str(system / "Tarvex"), "SampleMap", "-server", ports.ANY_PORT], cwd=system, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    program, fixture = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoPorts-") as folder:
        systems = [game_folder(Path(folder) / ("Game%d" % i), program, fixture) / "System" for i in range(SERVERS)]
        servers = [start(system) for system in systems]
        held = [ports.HeldPort(kind) for kind in (socket.SOCK_DGRAM, socket.SOCK_STREAM) for _ in range(HELD)]
        try:
            found = [ports.port_in_log(system / "Tarvex.log", server) for system, server in zip(systems, servers)]
            held_udp = {port.port for port in held[:HELD]}
            if None in found or len(set(found)) != SERVERS or held_udp & set(found):
                failures.append("the servers' ports %r, held UDP ports %r" % (found, sorted(held_udp)))
            for port in filter(None, found):
                peer = game_peer.Peer(port)
                if peer.greet(20) is None:
                    failures.append("the server on port %d did not answer" % port)
                peer.close()
        finally:
            for port in held:
                port.close()
            for server in servers:
                server.send_signal(signal.SIGINT)
            for server in servers:
                try:
                    if server.wait(60) != 0:
                        failures.append("a server ended with %s" % server.returncode)
                except subprocess.TimeoutExpired:
                    server.kill()
                    server.wait()
                    failures.append("a server did not end")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
