#!/usr/bin/env python3
"""Seeds of the UdpReceive fuzz target: runs of datagrams from one sender to a UDP server.

make_udp_seeds.py FOLDER  writes each seed as datagrams back to back, each a 16-bit little-endian
length and its bytes. The datagrams are written with packet.py: greetings that open control
channel 0 (and their resends), packets that must make no connection, and runs that go on after
a greeting with acknowledgements, lines and faults.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import packet  # noqa: E402

MAX_PACKET = 512


def line(text):
    data = text.encode("latin-1") + b"\0"
    assert len(data) < 64  # one byte of packed count
    return (bytes([len(data)]) + data).hex()


def datagram(number, items, **extra):
    return packet.encode(dict(number=number, items=items, **extra), MAX_PACKET)


def greeting(number=0, text="HELLO REVISION=0 MINVER=338 VER=338"):
    bunch = {"open": 1, "reliable": 1, "ch": 0, "seq": 1, "type": 1, "data": line(text)}
    return datagram(number, [["bunch", bunch]])


SEEDS = {
    "greeting": [greeting()],
    "greeting-resent": [greeting(0), greeting(1)],
    "greeting-then-lines": [
        greeting(),
        datagram(1, [["ack", 0], ["bunch", {"reliable": 1, "ch": 0, "seq": 2, "type": 1, "data": line("LOGIN")}]]),
        datagram(2, [["ack", 16383], ["ack", 9000]]),
        datagram(3, [["bunch", {"open": 1, "close": 1, "ch": 5, "type": 2}]]),
    ],
    "no-connection": [
        b"",
        b"\x12\x00",
        datagram(0, [["ack", 3]]),
        datagram(0, [["bunch", {"reliable": 1, "ch": 1, "seq": 1, "type": 1, "data": line("HELLO")}]]),
        datagram(0, [["bunch", {"open": 1, "reliable": 1, "ch": 0, "seq": 1, "type": 1}]], cut=30),
        datagram(0, [["bunch", {"open": 1, "reliable": 1, "ch": 0, "seq": 1, "type": 6}]]),
        bytes([0x5A]) * 600,
    ],
    "greeting-after-garbage": [b"\xff" * 20, greeting(4), b"\x00"],
    # A newcomer numbering afresh at the port of a welcomed connection: its greeting and a login
    # that answers no challenge of its.
    "stale-port": [
        greeting(0),
        datagram(1, [["ack", 0], ["bunch", {"reliable": 1, "ch": 0, "seq": 2, "type": 1,
                                           "data": line("LOGIN RESPONSE=5 URL=Map")}]]),
        datagram(9000, [["bunch", {"reliable": 1, "ch": 0, "seq": 3, "type": 1, "data": line("JOIN")}]]),
    ],
}


def write_seeds(folder, seeds):
    os.makedirs(folder, exist_ok=True)
    for name, datagrams in seeds.items():
        with open(os.path.join(folder, name + ".bin"), "wb") as seed:
            for data in datagrams:
                seed.write(struct.pack("<H", len(data)) + data)


if __name__ == "__main__":
    write_seeds(sys.argv[1], SEEDS)
