#!/usr/bin/env python3
"""Vertex meshes and level-of-detail meshes in package files, read independently of the
engine.

    mesh_records.py FILE.u      a few lines per mesh (vopackage/mesh.py gives their forms),
                                every lazy array's skip position checked on the way
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vopackage import mesh  # noqa: E402
from vopackage.codec import FormatError  # noqa: E402
from vopackage.reader import read_package  # noqa: E402

MESH_CLASSES = {"Engine.Mesh": False, "Engine.LodMesh": True}


def object_path(package, index):
    return "None" if index == 0 else package.object_path(index)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    package = read_package(open(argv[1], "rb").read())
    if package.faults:
        print("faults: %s" % package.faults, file=sys.stderr)
        return 1
    for export in package.exports:
        lod = MESH_CLASSES.get(package.object_path(export["class"]))
        if lod is None:
            continue
        raw = bytes.fromhex(export["data"][-1]["raw"])
        base = export["serial_offset"] + export["serial_size"] - len(raw)
        try:
            fields = mesh.read_mesh(raw, package.version, base, lod)
        except FormatError as error:
            print("%s: %s" % (package.name(export["name"]), error), file=sys.stderr)
            return 1
        for line in mesh.mesh_lines(package.name(export["name"]), fields, package.name_texts(),
                                    lambda index: object_path(package, index)):
            print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
