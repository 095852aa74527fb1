#!/usr/bin/env python3
"""Seeds of the ActorBunch fuzz target: bunches to an actor channel, in either role.

make_actor_bunch_seeds.py FOLDER  writes one seed per case. A seed is a role byte (bit 0: the
level is the server; bit 1: the connection's player owns the server's actor), then bunches: a
flags byte (bit 0: opens the channel), a packet number byte, a 16-bit little-endian bit count
and the bits, written with bitstream.py.

The target's class (fuzz/ActorBunch.cpp) numbers its net fields Counter 0, Label 1, Triple 2
(three elements), bFlag 3, Mode 4 (condition false), Link 5, Heard 6 (int A, bool B, string S),
Quiet 7 (condition false) and Shape 8 (neither property nor function), below 9; its objects
travel as their place in the table AActor 0, the class 1, the static actor 2, then the fields
and parameters, below 16.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bitstream import BitWriter  # noqa: E402

FIELDS = 9
OBJECTS = 16
MAX_CHANNELS = 1023
COUNTER, LABEL, TRIPLE, FLAG, MODE, LINK, HEARD, QUIET, SHAPE = range(9)
ACTOR_CLASS, REPLICATED_CLASS, STATIC_ACTOR, COUNTER_PROPERTY = 0, 1, 2, 3


class Bunch:
    def __init__(self):
        self.writer = BitWriter()

    def raw_bytes(self, data):
        self.writer.raw(data, 8 * len(data))
        return self

    def object(self, index):
        self.writer.bit(0)
        self.writer.int(index, OBJECTS)
        return self

    def channel(self, index):
        self.writer.bit(1)
        self.writer.int(index, MAX_CHANNELS)
        return self

    def floats(self, *values):
        return self.raw_bytes(b"".join(struct.pack("<f", value) for value in values))

    def field(self, index):
        self.writer.int(index, FIELDS)
        return self

    def int_value(self, value):
        return self.raw_bytes(struct.pack("<i", value))

    def string(self, text):
        data = text.encode("latin-1") + b"\0"
        assert len(data) < 64  # one byte of packed count
        return self.raw_bytes(bytes([len(data)]) + data)

    def bit(self, value):
        self.writer.bit(value)
        return self

    def encode(self, opens=False, packet=1):
        bits = len(self.writer.bits)
        return bytes([1 if opens else 0, packet]) + struct.pack("<H", bits) + self.writer.data()


def values(bunch):
    bunch.field(COUNTER).int_value(5)
    bunch.field(LABEL).string("hi")
    bunch.field(TRIPLE).raw_bytes(b"\x02").int_value(9)
    bunch.field(FLAG).bit(1)
    bunch.field(MODE).raw_bytes(b"\x07")
    bunch.field(LINK).channel(1)
    return bunch


def calls(bunch):
    bunch.field(HEARD).bit(1).int_value(7).bit(1).bit(1).string("x")
    bunch.field(HEARD).bit(0).bit(0).bit(0)
    bunch.field(QUIET)
    return bunch


def spawn_by_class():
    return Bunch().object(REPLICATED_CLASS).floats(1.0, 2.0, 3.0)


SEEDS = {
    "client-spawn-values-calls": [0, values(calls(spawn_by_class())).encode(True)],
    "client-static-actor": [0, values(Bunch().object(STATIC_ACTOR)).encode(True)],
    "client-out-of-date": [0, spawn_by_class().encode(True, 1),
                           Bunch().field(COUNTER).int_value(1).encode(False, 9),
                           Bunch().field(COUNTER).int_value(2).encode(False, 4)],
    "client-not-open": [0, values(spawn_by_class()).encode(False)],
    "client-not-an-actor": [0, Bunch().object(COUNTER_PROPERTY).floats(0, 0, 0).encode(True)],
    "client-element-beyond": [0, spawn_by_class().field(TRIPLE).raw_bytes(b"\x03").int_value(1)
                              .field(COUNTER).int_value(4).encode(True)],
    "client-invalid-field": [0, spawn_by_class().field(SHAPE).field(COUNTER).int_value(4).encode(True)],
    "client-cut": [0, spawn_by_class().field(LABEL).raw_bytes(b"\x30abc").encode(True)],
    "server-owned": [3, values(calls(Bunch())).encode(), Bunch().field(COUNTER).int_value(8).encode(False, 2)],
    "server-not-owned": [1, values(calls(Bunch())).encode()],
}


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for name, (role, *bunches) in SEEDS.items():
        with open(os.path.join(argv[1], name + ".bin"), "wb") as seed:
            seed.write(bytes([role]) + b"".join(bunches))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
