#!/usr/bin/env python3
"""Rewrites the code position of a saved state frame, as a hostile saved game's author would.

    state_frame_patch.py FILE EXPORT POSITION

The export named EXPORT (the first of that name) must have been saved with a state frame whose
code position takes one byte (0 to 63); it becomes POSITION, one byte as well (-63 to 63). The
frame is the first thing of the export's data: its code node and state (packed indices), the
probe mask (8 bytes), the latent action (4 bytes), then the code position (a packed index).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vopackage.reader import read_package  # noqa: E402


def packed_length(data, at):
    """The bytes of the packed index at `at`: 6 bits first, 7 in each byte that follows."""
    length = 1
    more = data[at] & 0x40
    while more:
        more = data[at + length] & 0x80
        length += 1
    return length


def one_byte(value):
    if not -63 <= value <= 63:
        raise SystemExit("position %d takes more than one byte" % value)
    return (0x80 if value < 0 else 0) | abs(value)


def main():
    path, export, position = sys.argv[1], sys.argv[2], int(sys.argv[3])
    data = bytearray(open(path, "rb").read())
    package = read_package(bytes(data))
    found = [e for e in package.exports if package.name(e["name"]) == export]
    if not found:
        raise SystemExit("%s has no export %s" % (path, export))
    at = found[0]["serial_offset"]
    at += packed_length(data, at)
    at += packed_length(data, at)
    at += 12
    if packed_length(data, at) != 1:
        raise SystemExit("the saved code position takes more than one byte")
    data[at] = one_byte(position)
    open(path, "wb").write(bytes(data))


if __name__ == "__main__":
    main()
