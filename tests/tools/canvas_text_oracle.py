#!/usr/bin/env python3
"""The canvas's text against PIL's: a one-page font atlas of PIL's glyphs and PIL's own
drawing of the text, then the tiles the canvas recorded composed from that atlas.

  canvas_text_oracle.py atlas <folder>    writes atlas.raw (256 x 256 grey bytes), glyphs.txt
                                           ("code u v width height" a line) and reference.png
  canvas_text_oracle.py compose <folder>  reads tiles.txt ("x y xl yl u v ul vl" a line, as the
                                           render device received them) and writes composed.png,
                                           of reference.png's size

PIL's basic layout places DejaVu Sans Mono 16 px glyphs at whole advances, so cells of that
advance and the font's line height hold each glyph as PIL draws it in the text.
"""
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

TEXT = "The quick brown fox, 1234"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
ATLAS = 256


def font():
    try:
        return ImageFont.truetype(FONT, 16, layout_engine=ImageFont.Layout.BASIC)
    except OSError:
        sys.exit(f"{FONT} is missing (Debian package fonts-dejavu-core)")


def cell_size(face):
    advance = face.getlength("M")
    if advance != int(advance):
        sys.exit(f"the advance {advance} is not whole")
    ascent, descent = face.getmetrics()
    return int(advance), ascent + descent


def atlas(folder):
    face = font()
    width, height = cell_size(face)
    image = Image.new("L", (ATLAS, ATLAS), 0)
    per_row = ATLAS // width
    lines = []
    for i, code in enumerate(sorted(set(TEXT))):
        u, v = (i % per_row) * width, (i // per_row) * height
        cell = Image.new("L", (width, height), 0)
        ImageDraw.Draw(cell).text((0, 0), code, font=face, fill=255)
        image.paste(cell, (u, v))
        lines.append(f"{ord(code)} {u} {v} {width} {height}")
    (folder / "atlas.raw").write_bytes(image.tobytes())
    (folder / "glyphs.txt").write_text("\n".join(lines) + "\n")
    reference = Image.new("L", (width * len(TEXT), height), 0)
    ImageDraw.Draw(reference).text((0, 0), TEXT, font=face, fill=255)
    reference.save(folder / "reference.png")


def compose(folder):
    source = Image.frombytes("L", (ATLAS, ATLAS), (folder / "atlas.raw").read_bytes())
    size = Image.open(folder / "reference.png").size
    image = Image.new("L", size, 0)
    for line in (folder / "tiles.txt").read_text().split("\n"):
        if not line:
            continue
        x, y, xl, yl, u, v, ul, vl = (float(word) for word in line.split())
        if (xl, yl) != (ul, vl):
            sys.exit(f"a glyph drawn at another size: {line}")
        piece = source.crop((int(u), int(v), int(u + ul), int(v + vl)))
        image.paste(piece, (int(x), int(y)))
    image.save(folder / "composed.png")


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("atlas", "compose"):
        sys.exit(__doc__)
    {"atlas": atlas, "compose": compose}[sys.argv[1]](Path(sys.argv[2]))
