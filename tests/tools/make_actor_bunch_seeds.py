#!/usr/bin/env python3
"""Seeds of the ActorBunch fuzz target: bunches to an actor channel, in either role.

make_actor_bunch_seeds.py FOLDER  writes one seed per case. A seed is a role byte (bit 0: the
level is the server; bit 1: the connection's player owns the server's actor), then bunches: a
flags byte (bit 0: opens the channel), a packet number byte, a 16-bit little-endian bit count
and the bits, written with bitstream.py.

The target (fuzz/ActorBunch.cpp) receives the fixture game's TestGame.TestReplica. Its objects
travel as their place in the target's table, below 14: the class Actor 0, TestReplica 1, the
level's static replica 2, TestMover 3, then the net fields with the calls' parameters. The net
fields are numbered, below 9, as the fixture packages replicate them: the actor's Role 0 and
RemoteRole 1 (bytes of no enumeration), Location 2 (a vector), Rotation 3, Velocity 4 (a
vector), bNetOwner 5, then the replica's Sent 6, ToClient 7 and ToServer 8 (each with one int,
Count). A mover has only the actor's six, below 6.

The replica's natives log each call that reaches them with the count and the actor's Role
("TestReplica ToClient 7 (Role 3)"): ctest's Fuzz.ActorBunchReaches.* check that the seeds
reach a client's spawn, its values and each side's call.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bitstream import BitWriter  # noqa: E402

OBJECTS = 14
MAX_CHANNELS = 1023
REPLICA_FIELDS = 9
MOVER_FIELDS = 6
ROLE, REMOTE_ROLE, LOCATION, ROTATION, VELOCITY, NET_OWNER, SENT, TO_CLIENT, TO_SERVER = range(9)
REPLICA_CLASS, STATIC_REPLICA, MOVER_CLASS, ROLE_PROPERTY = 1, 2, 3, 4
ROLE_AUTONOMOUS_PROXY, ROLE_AUTHORITY = 3, 4


class Bunch:
    def __init__(self, fields=REPLICA_FIELDS):
        self.writer = BitWriter()
        self.fields = fields

    def raw_bytes(self, data):
        self.writer.raw(data, 8 * len(data))
        return self

    def object(self, index):
        self.writer.bit(0)
        self.writer.int(index, OBJECTS)
        return self

    def floats(self, *values):
        return self.raw_bytes(b"".join(struct.pack("<f", value) for value in values))

    def field(self, index):
        self.writer.int(index, self.fields)
        return self

    def byte(self, value):
        return self.raw_bytes(bytes([value]))

    def int_value(self, value):
        return self.raw_bytes(struct.pack("<i", value))

    def vector(self, x, y, z, bits=10):
        """A vector as whole units: a bit count B below 16, then each biased by 2^(B+1)."""
        self.writer.int(bits, 16)
        for value in (x, y, z):
            self.writer.int(value + (1 << (bits + 1)), 1 << (bits + 2))
        return self

    def bit(self, value):
        self.writer.bit(value)
        return self

    def call(self, index, count=None):
        """A call of ToClient or ToServer: its Count, absent when None."""
        self.field(index).bit(count is not None)
        return self if count is None else self.int_value(count)

    def encode(self, opens=False, packet=1):
        bits = len(self.writer.bits)
        return bytes([1 if opens else 0, packet]) + struct.pack("<H", bits) + self.writer.data()


def actor_values(bunch, role=ROLE_AUTONOMOUS_PROXY):
    bunch.field(ROLE).byte(role)
    bunch.field(REMOTE_ROLE).byte(ROLE_AUTHORITY)
    bunch.field(LOCATION).vector(96, -40, 12)
    bunch.field(NET_OWNER).bit(1)
    return bunch


def values(bunch):
    return actor_values(bunch).field(SENT).int_value(42)


def calls(bunch):
    return bunch.call(TO_CLIENT, 7).call(TO_CLIENT).call(TO_SERVER, 9)


def spawn_replica():
    return Bunch().object(REPLICA_CLASS).floats(1.0, 2.0, 3.0)


SEEDS = {
    "client-spawn-values-calls": [0, calls(values(spawn_replica())).encode(True)],
    "client-static-replica": [0, values(Bunch().object(STATIC_REPLICA)).encode(True),
                              Bunch().call(TO_CLIENT, 30).encode(False, 2)],
    "client-spawn-mover": [0, actor_values(Bunch(MOVER_FIELDS).object(MOVER_CLASS).floats(-128.0, -256.0, 0.0),
                                           2).encode(True)],
    "client-out-of-date": [0, spawn_replica().encode(True, 1),
                           Bunch().field(SENT).int_value(1).encode(False, 9),
                           Bunch().field(SENT).int_value(2).encode(False, 4)],
    "client-not-open": [0, values(spawn_replica()).encode(False)],
    "client-not-an-actor": [0, Bunch().object(ROLE_PROPERTY).floats(0, 0, 0).encode(True)],
    "client-spawn-cut": [0, Bunch().object(REPLICA_CLASS).floats(1.0).encode(True)],
    "client-call-cut": [0, spawn_replica().field(TO_CLIENT).bit(1).raw_bytes(b"\x07\x00").encode(True)],
    "server-owned": [3, values(calls(Bunch())).encode(), Bunch().field(SENT).int_value(8).encode(False, 2)],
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
