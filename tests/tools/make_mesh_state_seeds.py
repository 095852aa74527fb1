#!/usr/bin/env python3
"""Seeds of the Y3DMeshState fuzz target, written from the stored form of mesh states alone.

    make_mesh_state_seeds.py FOLDER

A seed is one byte for the target (bit 0: the record carries the tag; the rest picks the data
version from 11 on) and the record after the tag: the mesh name, the awaited group, the IK
records and the last sequence, then the library state (group states, IK targets, attach states
and, from data version 12, the owner's name). An untagged record starts with a name instead
and holds the library state at data version 11. Arrays are a count, the count again and a
growth step; strings a 16-bit length and the characters.
"""

import os
import struct
import sys

IDENTITY = struct.pack("<9f3fi", 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 7)


def text(value):
    return struct.pack("<h", len(value)) + value.encode("latin-1")


def array(items, grow_by=10):
    return struct.pack("<3i", len(items), len(items), grow_by) + b"".join(items)


def group(name, anim, time, version):
    if version < 12:
        return text(anim) + struct.pack("<fi", time, 1)
    return (text(name) + text(anim) + struct.pack("<ifii7fi", 0, time, 1, 3, 1, 1, 0, 0, 0, 0, 1, 0)
            + text("") + struct.pack("<fff", 0, 0, 0) + text("Spine") + struct.pack("<3i", 0, 0, 0))


def library_state(version):
    groups = array([group("FullBody", "Wave", 0.25, version), group("Arms", "Morph", 0.5, version)])
    targets = array([text("Reach") + struct.pack("<3i", 1, 1, 0) + IDENTITY + struct.pack("<f", 1)])
    attaches = array([text("FuzzActor") + text("Tri") + text("Fixed") + IDENTITY])
    owner = text("FuzzActor") if version >= 12 else b""
    return groups + targets + attaches + owner


def tagged(version):
    record = text("Reach") + struct.pack("<i", 0) + text("") + struct.pack("<3f3i", 1, 2, 3, 0, 16384, 0)
    own = text("AnimFixture") + struct.pack("<i", 1) + array([struct.pack("<i", 1) + record], 5)
    own += struct.pack("<i", -1)
    return bytes([1 | (version - 11) << 1]) + own + library_state(version)


def untagged():
    return bytes([0]) + struct.pack("<i", 0) + library_state(11)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    seeds = {"tagged-v22.bin": tagged(22), "tagged-v12.bin": tagged(12), "tagged-v11.bin": tagged(11),
             "untagged.bin": untagged()}
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
