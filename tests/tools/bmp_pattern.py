"""Checks a screenshot against the test pattern with an independent reader (PIL).

Usage: bmp_pattern.py FILE WIDTH HEIGHT
The pattern of the pixel at (x, y) is red x * 4, green y * 5, blue (x + y) * 3, each modulo
256. Exits with 0 when the file is a 24-bit BMP of that size holding the pattern, else prints
what differs and exits with 1.
"""
import sys

try:
    from PIL import Image
except ImportError:
    print("python3-pil is missing (scripts/setup installs it)")
    sys.exit(1)


def fault(path, width, height):
    """What differs from the pattern, or None."""
    image = Image.open(path)
    if image.format != "BMP" or image.mode != "RGB":
        return f"not a 24-bit BMP: {image.format} {image.mode}"
    if image.size != (width, height):
        return f"size {image.size}, expected {(width, height)}"
    pixels = image.load()
    for y in range(height):
        for x in range(width):
            expected = ((x * 4) % 256, (y * 5) % 256, ((x + y) * 3) % 256)
            if pixels[x, y] != expected:
                return f"pixel {x},{y} is {pixels[x, y]}, expected {expected}"
    return None


FAULT = fault(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]))
if FAULT:
    print(FAULT)
    sys.exit(1)
