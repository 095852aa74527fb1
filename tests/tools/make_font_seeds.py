#!/usr/bin/env python3
"""Writes the Font fuzz target's seeds: eight little-endian floats of a tile, then a font's
stored record (a packed page count; per page a packed character count and four 32-bit
integers a character, the page texture being a reference the target's archive reads as none;
the characters per page last), written from that layout alone."""
import struct
import sys
from pathlib import Path

from vopackage.codec import encode_packed as packed


def font(pages, per_page):
    out = bytearray(packed(len(pages)))
    for characters in pages:
        out += packed(len(characters))
        for character in characters:
            out += struct.pack("<4i", *character)
    return bytes(out + struct.pack("<i", per_page))


def tile(*values):
    return struct.pack("<8f", *values)


SEEDS = {
    "one-page.bin": tile(0, 0, 16, 8, 0, 0, 16, 8) + font([[(0, 0, 3, 4), (4, 0, 5, 2), (-3, 100, 7, -2)]], 64),
    "two-pages-clipped.bin": tile(-8, -8, 30, 30, -4, 3, 16, 8)
    + font([[(1, 1, 2, 2), (15, 7, 9, 9)], [(0, 0, 64, 64), (8, 4, 0, 3)]], 128),
    "huge-values.bin": tile(1e30, -1e30, 1e-30, 3e38, -7e37, 5, float("nan"), 1)
    + font([[(2**31 - 1, -(2**31), 2**31 - 1, 2**31 - 1)]], 0),
    "pages-past-the-data.bin": tile(0, 0, 8, 8, 0, 0, 8, 8) + packed(63) + packed(1),
    "uneven-per-page.bin": tile(4, 4, 8, 8, 0, 0, 8, 8) + font([[(0, 0, 1, 1)]], 48),
}


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
