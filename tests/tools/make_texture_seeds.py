#!/usr/bin/env python3
"""Writes the seed corpus of the Texture fuzz target from the stored form alone.

An input is one selector byte (bit 0: palette; bits 1-2: package version 61, 62, 65 or 73),
for a texture six more header bytes (format, LODSet, texture flags, detail, UBits, VBits),
then the object's native record: for a texture its mip chain(s), for a palette its colours.

    make_texture_seeds.py <corpus folder>
"""
import struct
import sys
from pathlib import Path

from vopackage.codec import encode_packed as packed

VERSIONS = [61, 62, 65, 73]


def mip_chain(version, mips, start):
    """A chain of (ubits, vbits, texels) records, or (ubits, vbits, texels, usize, vsize) for
    sides off the powers of two; start is the chain's position in the record."""
    out = bytearray(packed(len(mips)))
    for ubits, vbits, texels, *sides in mips:
        usize, vsize = sides or (1 << ubits, 1 << vbits)
        body = packed(len(texels)) + texels
        if version > 61:
            end = start + len(out) + 4 + len(body)
            out += struct.pack("<i", end)
        out += body
        out += struct.pack("<iiBB", usize, vsize, ubits, vbits)
    return bytes(out)


def texture(version, fmt, lodset, flags, detail, ubits, vbits, mips, kind=0):
    """ubits and vbits are the size bytes: a side of 2^(low nibble) less the high nibble. kind
    0 is a plain or fire texture (by the flags), 2 water, 3 wet, 4 ice."""
    header = bytes([VERSIONS.index(version) << 1 | kind << 3, fmt, lodset, flags, detail, ubits, vbits])
    return header + mip_chain(version, mips, 0)


def odd_side(bits, less):
    """The size byte of a side of 2^bits - less."""
    return less << 4 | bits


def palette(version, count):
    colours = b"".join(bytes([i & 255, (255 - i) & 255, (i * 7) & 255, 128]) for i in range(count))
    return bytes([(VERSIONS.index(version) << 1) | 1]) + packed(count) + colours


def square(bits, value, texel_bytes=1):
    return (1 << bits, 1 << bits, bytes([value]) * ((1 << bits) * (1 << bits) * texel_bytes))


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    chain = [(b, b, bytes([i]) * ((1 << b) * (1 << b))) for i, b in enumerate([4, 3, 2, 1])]
    seeds = {
        "texture73-4mips-detail1.bin": texture(73, 0, 1, 0, 0x21, 4, 4, chain),
        "texture61-4mips-lazy.bin": texture(61, 0, 1, 0, 0x10, 4, 4, chain),
        "texture62-rgba.bin": texture(62, 5, 0, 0, 0, 2, 2, [(2, 2, bytes(range(64)))]),
        "texture73-light.bin": texture(73, 1, 0, 0, 0, 1, 1, [(1, 1, bytes([10, 20, 30, 1] * 4))]),
        "texture73-procedural.bin": texture(73, 0, 0, 0x0C, 0, 3, 3, [(3, 3, b"")]),
        # 3 x 6 texels, the mips stored at the texture's own sides as a package keeps them.
        "texture73-odd-sizes-plain.bin": texture(73, 0, 0, 0, 0, odd_side(3, 5), odd_side(3, 2),
                                                 [(2, 3, bytes(range(18)), 3, 6)]),
        "texture73-odd-sizes-procedural.bin": texture(73, 0, 0, 0x0C, 0, odd_side(3, 5), odd_side(3, 2),
                                                      [(2, 3, b"", 3, 6)]),
        "wave73-odd-sizes-procedural.bin": texture(73, 0, 0, 0x0C, 0, odd_side(3, 5), odd_side(3, 2),
                                                   [(2, 3, b"", 3, 6)], kind=2),
        "wet73-odd-sizes-procedural.bin": texture(73, 0, 0, 0x0C, 0, odd_side(4, 3), odd_side(3, 1),
                                                  [(4, 3, b"", 13, 7)], kind=3),
        "ice73-odd-sizes-procedural.bin": texture(73, 0, 0, 0x0C, 0, odd_side(4, 3), odd_side(3, 1),
                                                  [(4, 3, b"", 13, 7)], kind=4),
        "palette65.bin": palette(65, 256),
        "palette73.bin": palette(73, 256),
        "palette73-short.bin": palette(73, 16),
    }
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
