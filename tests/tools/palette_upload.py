"""The texels a palettised texture uploads as, computed with an independent converter (PIL).

Usage: palette_upload.py FILE
FILE holds a text line "WIDTH HEIGHT PADDED_WIDTH PADDED_HEIGHT MASKED", then WIDTH x HEIGHT
index bytes row by row, then 256 palette colours of four bytes (red, green, blue, alpha).
Prints, in hex, the padded image's texels as blue, green, red, alpha bytes row by row: the
indexed image converted to RGBA by PIL, repeated over the padded size, with entry 0 transparent
black when MASKED is 1.
"""
import sys

try:
    from PIL import Image
except ImportError:
    print("python3-pil is missing (scripts/setup installs it)")
    sys.exit(1)


def main(path):
    with open(path, "rb") as stream:
        width, height, padded_width, padded_height, masked = map(int, stream.readline().split())
        indices = stream.read(width * height)
        palette = bytearray(stream.read(256 * 4))
    if masked:
        palette[0:4] = b"\0\0\0\0"
    image = Image.frombytes("P", (width, height), indices)
    image.putpalette(bytes(palette), rawmode="RGBA")
    rgba = image.convert("RGBA")
    out = bytearray()
    for y in range(padded_height):
        for x in range(padded_width):
            r, g, b, a = rgba.getpixel((x % width, y % height))
            out += bytes((b, g, r, a))
    print(out.hex())


if __name__ == "__main__":
    main(sys.argv[1])
