#!/usr/bin/env python3
"""Writes a 64 x 64 palettised texture with a random palette, and what PIL makes of it in RGB.

    palette_texture.py SEED OUT

OUT holds 4096 palette indices, then 256 palette entries of red, green, blue, then PIL's RGB
of the image (64 x 64 x 3 bytes, rows from the top).
"""
import random
import sys

from PIL import Image

SIZE = 64


def main():
    rng = random.Random(int(sys.argv[1]))
    palette = [rng.randrange(256) for _ in range(256 * 3)]
    indices = bytes(rng.randrange(256) for _ in range(SIZE * SIZE))
    image = Image.frombytes("P", (SIZE, SIZE), indices)
    image.putpalette(palette)
    rgb = image.convert("RGB").tobytes()
    with open(sys.argv[2], "wb") as out:
        out.write(indices + bytes(palette) + rgb)


if __name__ == "__main__":
    main()
