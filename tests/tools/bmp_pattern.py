"""Checks a screenshot against the test pattern with an independent reader (PIL).

Usage: bmp_pattern.py FILE WIDTH HEIGHT [BITS]
The pattern of the pixel at (x, y) is red x * 4, green y * 5, blue (x + y) * 3, each modulo
256. BITS is the file's bits a pixel, 24 (the default) or 16; a 16-bit file keeps the top five
bits of each channel, which is all that is compared then. Exits with 0 when the file is a BMP of
that depth and size holding the pattern, else prints what differs and exits with 1.
"""
import struct
import sys

try:
    from PIL import Image
except ImportError:
    print("python3-pil is missing (scripts/setup installs it)")
    sys.exit(1)

BITS_OFFSET = 28


def bit_count(path):
    """The bits a pixel that the file's info header gives."""
    with open(path, "rb") as file:
        header = file.read(BITS_OFFSET + 2)
    return struct.unpack_from("<H", header, BITS_OFFSET)[0]


def fault(path, width, height, bits):
    """What differs from the pattern, or None."""
    image = Image.open(path)
    if image.format != "BMP" or image.mode != "RGB" or bit_count(path) != bits:
        return f"not a {bits}-bit BMP: {image.format} {image.mode} {bit_count(path)}"
    if image.size != (width, height):
        return f"size {image.size}, expected {(width, height)}"
    shift = 3 if bits == 16 else 0
    pixels = image.load()
    for y in range(height):
        for x in range(width):
            expected = ((x * 4) % 256, (y * 5) % 256, ((x + y) * 3) % 256)
            if tuple(c >> shift for c in pixels[x, y]) != tuple(c >> shift for c in expected):
                return f"pixel {x},{y} is {pixels[x, y]}, expected {expected}"
    return None


FAULT = fault(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]) if len(sys.argv) > 4 else 24)
if FAULT:
    print(FAULT)
    sys.exit(1)
