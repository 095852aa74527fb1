#!/usr/bin/env python3
"""Levels in package files, read independently of the engine.

    level_rows.py rows FILE.u                     the rows of every level, one line per record
                                                   (vopackage/level.py gives the forms)
    level_rows.py rewrite IN.u OUT.u VERSION [KEY=COUNT ...]
                                                   IN.u written again at VERSION (61 or later),
                                                   each level's rows in that version's form;
                                                   KEY=COUNT stores a damaged count ("actors",
                                                   "entries")
    level_rows.py seeds FOLDER                    the Level fuzz target's seeds: a version byte,
                                                   then a level's rows at that version
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vopackage import level  # noqa: E402
from vopackage.reader import read_package  # noqa: E402
from vopackage.writer import build, rewrite_description  # noqa: E402


def levels(package):
    """(export position, fields) of every level."""
    for position, export in enumerate(package.exports):
        if package.object_path(export["class"]) == "Engine.Level":
            yield position, level.read_level(bytes.fromhex(export["data"][-1]["raw"]), package.version)


def read(path):
    package = read_package(open(path, "rb").read())
    if package.faults:
        raise SystemExit("faults: %s" % package.faults)
    return package


def command_rows(path):
    package = read(path)
    for _, rows in levels(package):
        print("\n".join(level.row_lines(rows, package.name_texts())))
    return 0


def command_rewrite(source, target, version, damage):
    package = read(source)
    desc = rewrite_description(package, version)
    for position, rows in list(levels(package)):
        body = level.write_level(rows, version, damage)
        desc["exports"][position]["data"][-1] = {"raw": body.hex()}
    with open(target, "wb") as stream:
        stream.write(build(desc))
    return 0


# The versions of the fuzz target's first byte, in its order.
SEED_VERSIONS = [61, 63, 69, 70, 71, 72, 73]
SEED_ROWS = {
    "actors": [3, 3, [1, 2, 3]],
    "url": {"protocol": "tarvex", "host": "", "map": "Room.vxm", "portal": "", "options": ["Name=Ann"],
            "port": 7777, "valid": 1},
    "model": 4, "reach": [[120, 1, 2, 34, 39, 5, 1]], "time": 12.5, "first_deleted": 0,
    "slots": [0, 0, 0, 2] + [0] * 12, "travel": [["Alice", "a=1"], ["Bob", ""]], "ghosts": [3],
    "dialog": {"initialized": 1, "missions": [[1, "M01"]], "types": [[5, "HOP"]], "speakers": [[2, "JAK"]],
               "entries": [{"shorts": [2, 5, 0, 0, 12, 0, -1], "strings": ["ABC001", "HOPJAK___001M01", "Hello"],
                            "extra_time": 0.75, "specs": ["", "HCL???"], "tag": 1, "events": ["", "X>1"],
                            "camera_name": 2, "camera": 0, "anims": [0, 0, 3, 0]}],
               "threads": [[0, -1, 3.5, 1, 5]], "pending": [[0, 3, 6]], "faces": [[3, "SMILE"]],
               "cameras": [[0] * 52], "next_thread": 7},
    "sounds": [[1, 3, "Sounds.Boom", 1.0, 2.0, 3.0, 4.0]], "cheats": 1,
}


def command_seeds(folder):
    os.makedirs(folder, exist_ok=True)
    for index, version in enumerate(SEED_VERSIONS):
        with open(os.path.join(folder, "level%d.bin" % version), "wb") as stream:
            stream.write(bytes([index]) + level.write_level(SEED_ROWS, version))
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "rows":
        return command_rows(argv[2])
    if len(argv) == 3 and argv[1] == "seeds":
        return command_seeds(argv[2])
    if len(argv) >= 5 and argv[1] == "rewrite":
        damage = {key: int(value) for key, value in (item.split("=") for item in argv[5:])}
        return command_rewrite(argv[2], argv[3], int(argv[4]), damage)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
