#!/usr/bin/env python3
"""The python3 side of MasterServerBench.

master_server_client.py client PORT COUNT   COUNT heartbeat-and-answer exchanges with the master
    server on 127.0.0.1:PORT, each from a socket of its own (a server once approved is only
    refreshed by its heartbeats): the heartbeat, the challenge, the answer computed with the
    python3 validation. Prints the exchanges a second.
master_server_client.py echo PORT   a UDP echo server on 127.0.0.1:PORT that answers the same
    datagrams the master server answers (the heartbeats) with their own bytes, until SIGTERM;
    then it prints the CPU seconds it spent serving (its start left out).
"""
import signal
import socket
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "tools"))

import master_validation  # noqa: E402

GAME_KEY = b"Tarvex"


def client(port, count):
    server = ("127.0.0.1", port)
    sockets = []
    for _ in range(count):
        sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sender.bind(("127.0.0.1", 0))
        sender.settimeout(10)
        sockets.append(sender)
    start = time.perf_counter()
    for sender in sockets:
        sender.sendto(b"\\heartbeat\\7777\\", server)
        challenge = sender.recv(2048)[-6:].decode("latin-1")
        answer = master_validation.answer(GAME_KEY, challenge)
        sender.sendto(b"\\validate\\" + answer.encode("ascii") + b"\\", server)
    elapsed = time.perf_counter() - start
    for sender in sockets:
        sender.close()
    print("%.1f" % (count / elapsed))


def echo(port):
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind(("127.0.0.1", port))
    start = time.process_time()

    def stop(*_):
        print("%.6f" % (time.process_time() - start), flush=True)
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    print("ready", flush=True)
    while True:
        data, sender = server.recvfrom(2048)
        if data.startswith(b"\\heartbeat\\"):
            server.sendto(data, sender)


if __name__ == "__main__":
    if sys.argv[1] == "client":
        client(int(sys.argv[2]), int(sys.argv[3]))
    else:
        echo(int(sys.argv[2]))
