#!/usr/bin/env python3
"""A UDP relay on 127.0.0.1 between clients and a server that loses datagrams as a test asks:
clients send to the relay's port (bound by the system, so no other process can hold it), and
each client's datagrams go on to the server from a socket of its own, so that the server sees
one sender per client, as it would through a lossy path.

A relay is given a choice of what to lose: a function of the direction ("up" to the server,
"down" to the client), the client's address and the datagram, true for a datagram to drop.
"""
import random
import select
import socket
import sys
import threading
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import game_peer  # noqa: E402
import packet  # noqa: E402


class Relay:
    def __init__(self, server_port, loses):
        self.server = ("127.0.0.1", server_port)
        self.loses = loses
        self.front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.front.bind(("127.0.0.1", 0))
        self.port = self.front.getsockname()[1]
        self.upstream = {}  # client address: its socket to the server
        self.clients = {}   # upstream socket: its client's address
        self.lost = {"up": 0, "down": 0}
        self.passed = {"up": 0, "down": 0}
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def forward(self, direction, client, datagram, sock, to):
        if self.loses(direction, client, datagram):
            self.lost[direction] += 1
            return
        self.passed[direction] += 1
        try:
            sock.sendto(datagram, to)
        except OSError:
            pass

    def upstream_of(self, client):
        if client not in self.upstream:
            sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            sock.bind(("127.0.0.1", 0))
            self.upstream[client] = sock
            self.clients[sock] = client
        return self.upstream[client]

    def run(self):
        while self.running:
            ready, _, _ = select.select([self.front] + list(self.clients), [], [], 0.05)
            for sock in ready:
                try:
                    datagram, sender = sock.recvfrom(4096)
                except OSError:
                    continue
                if sock is self.front:
                    self.forward("up", sender, datagram, self.upstream_of(sender), self.server)
                else:
                    client = self.clients[sock]
                    self.forward("down", client, datagram, self.front, client)

    def close(self):
        self.running = False
        self.thread.join()
        for sock in [self.front] + list(self.clients):
            sock.close()


def control_lines(datagram):
    """The lines of the packet's bunches of control channel 0 (its bits are not byte-aligned)."""
    decoded = packet.decode(datagram, game_peer.MAX_PACKET)
    return [line for kind, item in decoded["items"] if kind == "bunch" and item["ch"] == 0
            for line in game_peer.texts_of(bytes.fromhex(item["data"]))]


def first_login_lost():
    """Loses each client's first datagram that holds its LOGIN line, and nothing else."""
    lost = set()

    def loses(direction, client, datagram):
        if direction != "up" or client in lost or not any(line.startswith("LOGIN ") for line in control_lines(datagram)):
            return False
        lost.add(client)
        return True
    return loses


def random_loss(share, seed):
    """Loses each datagram either way with the chance given, from a generator of its own."""
    generator = random.Random(seed)
    return lambda direction, client, datagram: generator.random() < share
