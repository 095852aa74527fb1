#!/usr/bin/env python3
"""Seeds of the Packet fuzz target: a peer's whole conversations with the fixture game's server.

make_packet_seeds.py FOLDER  writes each seed as datagrams back to back, each a 16-bit
little-endian length and its bytes, written with packet.py. The target pins every HELLO's
challenge to 4660, whose answer the LOGIN lines give; a JOIN after a welcome spawns the peer's
player, and the datagrams after it keep the link alive while the server opens actor channels.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from make_udp_seeds import datagram, line, write_seeds  # noqa: E402

LOGIN = "LOGIN RESPONSE=41568521 URL=TestMap?Name=Bob"


def control(number, seq, text, acks=()):
    items = [["ack", ack] for ack in acks]
    items.append(["bunch", {"reliable": 1, "ch": 0, "seq": seq, "type": 1, "data": line(text)}])
    return datagram(number, items)


def conversation(texts):
    return [control(number, number + 1, text, acks=[number]) for number, text in enumerate(texts)]


def keep_alive(first, count):
    """Datagrams that acknowledge what the server has sent so far and carry nothing else."""
    return [datagram(first + i, [["ack", ack] for ack in range(4 * i, 4 * i + 4)]) for i in range(count)]


JOINED = conversation(["HELLO MINVER=338 VER=338", "NETSPEED 10000", LOGIN, "JOIN"])

SEEDS = {
    "login-join": JOINED + keep_alive(4, 8),
    "login-join-close-actors": JOINED + keep_alive(4, 3)
    + [datagram(7 + ch, [["bunch", {"close": 1, "ch": ch}]]) for ch in range(1, 5)]
    + keep_alive(12, 3),
    "login-without-hello": conversation([LOGIN, "JOIN"]) + keep_alive(2, 2),
    "join-before-login": conversation(["HELLO MINVER=338 VER=338", "JOIN", LOGIN, "USERFLAG 3"]) + keep_alive(4, 2),
}

if __name__ == "__main__":
    write_seeds(sys.argv[1], SEEDS)
