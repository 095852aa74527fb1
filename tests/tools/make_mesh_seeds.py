#!/usr/bin/env python3
"""Seeds of the Mesh fuzz target, written from the stored form of meshes alone.

    make_mesh_seeds.py FOLDER

A seed is two bytes for the target (version and kind, then the level-of-detail request) and
a mesh record as an archive that stores no names or object references holds it: the box and
sphere, the lazy arrays (behind a skip offset from version 62), the sequences, the bounds
again, the skins, the skeletal flag, the frame boxes and spheres, fifteen words, the word of
version 65 or the extra values from 66, and for a level-of-detail mesh its own arrays, eight
words, the remap and the stored frame size.
"""

import os
import struct
import sys

from vopackage.codec import encode_packed as packed

VERSIONS = [60, 61, 62, 65, 66, 73, 64, 70]


def pack_vert(x, y, z):
    return struct.pack("<I", (x & 0x7FF) | (y & 0x7FF) << 11 | (z & 0x3FF) << 22)


def box(lo, hi):
    return struct.pack("<6fB", *lo, *hi, 1)


def sphere(version, radius):
    return struct.pack("<3f", 0, 0, 0) + (struct.pack("<f", radius) if version > 61 else b"")


class Record:
    def __init__(self, version):
        self.version = version
        self.data = bytearray()

    def lazy(self, count, items):
        body = packed(count) + items
        if self.version >= 62:
            end = len(self.data) + 4 + len(body)
            self.data += struct.pack("<i", end)
        self.data += body


def mesh(version, lod, verts, frames, remap=None):
    r = Record(version)
    r.data += box((-8, -8, -8), (8, 8, 8)) + sphere(version, 14)
    stored = len(remap) if remap else verts
    r.lazy(frames * stored, b"".join(pack_vert(f * 3 + v, -v, f) for f in range(frames) for v in range(stored)))
    triangles = [] if lod else [(0, 1, 2)]
    r.lazy(len(triangles), b"".join(struct.pack("<3H6BIi", *t, 0, 0, 9, 0, 0, 9, 0, 0) for t in triangles))
    # Sequences: names store nothing here; first frame, frame count, notifies, rate.
    sequences = [(0, frames), (frames - 1, 1), (0, 0)]
    r.data += packed(len(sequences))
    for first, count in sequences:
        r.data += struct.pack("<ii", first, count) + packed(1) + struct.pack("<f", 0.5) + struct.pack("<f", 20)
    r.lazy(verts, struct.pack("<ii", 1, 2) * verts)
    r.data += box((-8, -8, -8), (8, 8, 8)) + sphere(version, 14)
    r.lazy(2, struct.pack("<ii", 3, 4))
    r.data += packed(2)  # two skins, each a reference that stores nothing
    r.data += struct.pack("<i", 0)  # no skeletal data
    r.data += packed(frames) + b"".join(box((f, -1, -1), (f + 1, 1, 1)) for f in range(frames))
    r.data += packed(frames) + b"".join(sphere(version, f) for f in range(frames))
    r.data += struct.pack("<4i6f3i2i", verts, frames, -1, 0, 1, 1, 1, 0, 0, 0, 0, 16384, 0, 0, 0)
    if version == 65:
        r.data += struct.pack("<i", 0)
    if version >= 66:
        r.data += packed(1) + struct.pack("<i", 7)
    if lod:
        r.data += packed(verts) + struct.pack("<%dH" % verts, *range(verts))  # collapse points
        r.data += packed(1) + struct.pack("<H", 2)  # face levels
        r.data += packed(1) + struct.pack("<4H", 0, 1, 2, 0)  # faces
        r.data += packed(3) + struct.pack("<3H", 0, 0, 1)  # collapse wedges
        r.data += packed(3) + b"".join(struct.pack("<HBB", v, v, 0) for v in range(3))  # wedges
        r.data += packed(1) + struct.pack("<Ii", 0, 0)  # materials
        r.data += packed(0)  # special faces
        # ModelVertCount, SpecialVertCount, LodRadius, LodExtra, LodFactor, LodMinVerts,
        # LodSwitch, LodDistanceOffset.
        r.data += struct.pack("<iifffiff", verts - 1, 1, 1.0, 0.0, 1.0, 2, 0.0, 0.0)
        r.data += packed(len(remap or [])) + b"".join(struct.pack("<H", e) for e in remap or [])
        r.data += struct.pack("<i", stored if remap else 0)
    return bytes(r.data)


TETRAHEDRON = [(8, 8, 8), (8, -8, -8), (-8, 8, -8), (-8, -8, 8)]
TETRAHEDRON_FACES = [(0, 1, 2), (0, 3, 1), (0, 2, 3), (1, 3, 2)]


def drawable(version, lod):
    """A tetrahedron of one frame whose links, faces and wedges are all sound, so that the
    target's draw gets past the index checks to culling, lighting and the triangle output."""
    r = Record(version)
    r.data += box((-8, -8, -8), (8, 8, 8)) + sphere(version, 14)
    r.lazy(4, b"".join(pack_vert(*v) for v in TETRAHEDRON))
    faces = [] if lod else TETRAHEDRON_FACES
    r.lazy(len(faces), b"".join(struct.pack("<3H6BIi", *f, 0, 0, 200, 0, 0, 200, 0, 0) for f in faces))
    r.data += packed(1) + struct.pack("<ii", 0, 1) + packed(0) + struct.pack("<f", 30)
    links = [t for v in range(4) for t, f in enumerate(faces) if v in f]
    firsts = [sum(1 for u in range(v) for f in faces if u in f) for v in range(4)]
    counts = [sum(1 for f in faces if v in f) for v in range(4)]
    r.lazy(4, b"".join(struct.pack("<ii", counts[v], firsts[v]) for v in range(4)))
    r.data += box((-8, -8, -8), (8, 8, 8)) + sphere(version, 14)
    r.lazy(len(links), b"".join(struct.pack("<i", t) for t in links))
    r.data += packed(1)  # one skin, a reference that stores nothing
    r.data += struct.pack("<i", 0)
    r.data += packed(1) + box((-8, -8, -8), (8, 8, 8))
    r.data += packed(1) + sphere(version, 14)
    r.data += struct.pack("<4i6f3i2i", 4, 1, -1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0)
    if version >= 66:
        r.data += packed(0)
    if lod:
        r.data += packed(4) + struct.pack("<4H", 0, 0, 0, 1)  # collapse points
        r.data += packed(4) + struct.pack("<4H", 3, 3, 3, 3)  # face levels
        r.data += packed(4) + b"".join(struct.pack("<4H", *f, 0) for f in TETRAHEDRON_FACES)
        r.data += packed(4) + struct.pack("<4H", 0, 0, 0, 1)  # collapse wedges
        r.data += packed(4) + b"".join(struct.pack("<HBB", v, 60 * v, 200 - 50 * v) for v in range(4))
        r.data += packed(1) + struct.pack("<Ii", 0x100, 0)  # one two-sided material
        r.data += packed(0)
        r.data += struct.pack("<iifffiff", 4, 0, 1.0, 0.0, 1.0, 2, 0.5, 0.0)
        r.data += packed(0) + struct.pack("<i", 0)
    return bytes(r.data)


def seed(version, lod, request, record):
    kind = VERSIONS.index(version) | (8 if lod else 0)
    return bytes([kind, request]) + record


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    seeds = {
        "mesh61": seed(61, False, 0, mesh(61, False, 4, 3)),
        "mesh65": seed(65, False, 0, mesh(65, False, 4, 3)),
        "mesh66": seed(66, False, 0, mesh(66, False, 5, 2)),
        "mesh73-lazy": bytes([VERSIONS.index(73) | 16, 0]) + mesh(73, False, 4, 3),
        "lod73": seed(73, True, 2, mesh(73, True, 4, 3)),
        "lod61-remap": seed(61, True, 1, mesh(61, True, 3, 2, remap=[2, 0, 1])),
        "mesh73-drawn": seed(73, False, 0, drawable(73, False)),
        "lod73-drawn": seed(73, True, 4, drawable(73, True)),
    }
    for name, data in seeds.items():
        with open(os.path.join(argv[1], name), "wb") as stream:
            stream.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
