#!/usr/bin/env python3
"""The animation library's FLIC player against ffmpeg's FLIC decoder.

Writes an FLC animation from scripted pictures and palettes (a palette and a run-length first
frame, a word delta, a byte delta, an uncompressed frame with a partial palette, another word
delta, and the loop frame back to the first), then decodes it with ffmpeg and with the player's
flic_dump tool. Each decoder's frames must equal the scripted pictures seen through their
palettes, pixel for pixel; the player goes on past the loop frame, where its frames must repeat
ffmpeg's from the second on.

ffmpeg's decoder differs from the player on data that real encoders do not write (it ignores a
run-length line's packet count, reads no byte for a run of size 0, wraps palette entries past
255, applies one group of a byte delta, and puts the last pixel of a word-delta line at its own
line stride), so the scripted frames keep to common ground: run-length lines are filled
exactly, palettes stay inside 256 entries, byte deltas hold one group, and the width is a
multiple of 64. The player's own behaviour there is covered by its unit tests.

Usage: y3d_flic_ffmpeg.py FLIC_DUMP [FFMPEG]
"""

import random
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

WIDTH, HEIGHT = 128, 48
FRAME_COUNT = 5  # the loop frame comes on top


# Subchunks -------------------------------------------------------------------------------------

def subchunk(kind, data):
    """Size, type and data, padded to an even size as FLIC writers do."""
    if len(data) % 2:
        data += b"\0"
    return struct.pack("<IH", 6 + len(data), kind) + data


def palette_chunk(packets):
    """Packets of (entries to skip, colours to set), each colour an (r, g, b) triple."""
    body = struct.pack("<H", len(packets))
    for skip, colours in packets:
        body += bytes([skip, len(colours) % 256]) + b"".join(bytes(c) for c in colours)
    return subchunk(4, body)


def runs(line, longest):
    """Splits a line into ("repeat", value, count) and ("copy", values) runs, none over longest."""
    x = 0
    while x < len(line):
        count = 1
        while x + count < len(line) and count < longest and line[x + count] == line[x]:
            count += 1
        if count >= 3:
            yield ("repeat", line[x], count)
            x += count
            continue
        start = x
        while x < len(line) and x - start < longest and not line[x:x + 3] == [line[x]] * 3:
            x += 1
        yield ("copy", line[start:x])


def brun_chunk(picture):
    body = b""
    for line in picture:
        packets = [struct.pack("<bB", r[2], r[1]) if r[0] == "repeat"
                   else struct.pack("<b", -len(r[1])) + bytes(r[1]) for r in runs(line, 127)]
        body += bytes([len(packets)]) + b"".join(packets)
    return subchunk(15, body)


def changed_spans(old, new):
    """(start, end) of each stretch of positions where the lines differ."""
    spans, x = [], 0
    while x < len(new):
        if old[x] == new[x]:
            x += 1
            continue
        start = x
        while x < len(new) and old[x] != new[x]:
            x += 1
        spans.append((start, x))
    return spans


def byte_delta_chunk(old, new):
    """One group: the first changed line, the count of lines to the last changed one."""
    changed = [y for y in range(HEIGHT) if old[y] != new[y]]
    first, last = changed[0], changed[-1]
    body = struct.pack("<hH", first, last - first + 1)
    for y in range(first, last + 1):
        packets, x = [], 0
        for start, end in changed_spans(old[y], new[y]):
            skip = start - x
            for r in runs(new[y][start:end], 127):
                packets.append(bytes([skip]) + (struct.pack("<bB", -r[2], r[1]) if r[0] == "repeat"
                                                else struct.pack("<b", len(r[1])) + bytes(r[1])))
                skip = 0
            x = end
        body += bytes([len(packets)]) + b"".join(packets)
    return subchunk(12, body)


def word_delta_chunk(old, new, last_pixel_lines):
    """Lines of word packets; lines in last_pixel_lines give a changed last pixel by its word."""
    body, lines, skip = b"", 0, 0
    for y in range(HEIGHT):
        if old[y] == new[y]:
            skip += 1
            continue
        words = struct.pack("<h", -skip) if skip else b""
        skip = 0
        before = list(old[y])
        if y in last_pixel_lines and before[-1] != new[y][-1]:
            words += struct.pack("<H", 0x8000 | new[y][-1])
            before[-1] = new[y][-1]
        pairs_old = [tuple(before[i:i + 2]) for i in range(0, WIDTH, 2)]
        pairs_new = [tuple(new[y][i:i + 2]) for i in range(0, WIDTH, 2)]
        packets, x = [], 0
        for start, end in changed_spans(pairs_old, pairs_new):
            skip_pixels = 2 * (start - x)
            for r in runs(pairs_new[start:end], 127):
                if r[0] == "repeat":
                    packets.append(struct.pack("<Bb", skip_pixels, -r[2]) + bytes(r[1]))
                else:
                    packets.append(struct.pack("<Bb", skip_pixels, len(r[1])) + b"".join(bytes(p) for p in r[1]))
                skip_pixels = 0
            x = end
        body += words + struct.pack("<H", len(packets)) + b"".join(packets)
        lines += 1
    return subchunk(7, struct.pack("<H", lines) + body)


def copy_chunk(picture):
    return subchunk(16, b"".join(bytes(line) for line in picture))


def frame_chunk(subchunks):
    body = b"".join(subchunks)
    return struct.pack("<IHH8x", 16 + len(body), 0xF1FA, len(subchunks)) + body


def flc_file(frames):
    """The 128-byte FLC header (magic 0xAF12, depth 8, 70 ms a frame) and the frame chunks."""
    data = b"".join(frames)
    header = struct.pack("<IHHHHHHI", 128 + len(data), 0xAF12, FRAME_COUNT, WIDTH, HEIGHT, 8, 3, 70)
    header = header.ljust(80, b"\0") + struct.pack("<II", 128, 128 + len(frames[0]))
    return header.ljust(128, b"\0") + data


# The script ------------------------------------------------------------------------------------

def scripted_animation():
    """The frames' chunks and, for each frame and the loop frame, its picture and palette."""
    rng = random.Random(47)
    palette = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(256)]
    first = [[(x // 16 + y // 8) % 7 * 30 if (x + y) % 5 else rng.randrange(256) for x in range(WIDTH)]
             for y in range(HEIGHT)]
    chunks = [frame_chunk([palette_chunk([(0, palette)]), brun_chunk(first)])]
    shown = [(first, list(palette))]

    second = [list(line) for line in first]
    for y in range(0, HEIGHT, 3):  # a third of the lines, some only at the last pixel
        if y % 2:
            second[y][-1] = (second[y][-1] + 1) % 256
        else:
            for x in range(rng.randrange(0, 60), rng.randrange(64, WIDTH)):
                second[y][x] = 200 if x % 16 < 9 else rng.randrange(256)
    chunks.append(frame_chunk([word_delta_chunk(first, second, set(range(0, HEIGHT, 3)))]))
    shown.append((second, list(palette)))

    third = [list(line) for line in second]
    for y in range(10, 30):
        for x in range(y, y + 40):
            third[y][x] = 77 if x % 10 < 6 else (x * y) % 256
    chunks.append(frame_chunk([byte_delta_chunk(second, third)]))
    shown.append((third, list(palette)))

    fourth = [[rng.randrange(256) for _ in range(WIDTH)] for _ in range(HEIGHT)]
    partial = [(10, [(1, 2, 3)] * 5), (3, [(250, 128, 4), (9, 8, 7)])]
    palette4 = list(palette)
    palette4[10:15] = [(1, 2, 3)] * 5
    palette4[18:20] = [(250, 128, 4), (9, 8, 7)]
    chunks.append(frame_chunk([palette_chunk(partial), copy_chunk(fourth)]))
    shown.append((fourth, palette4))

    fifth = [list(line) for line in fourth]
    for y in range(5, HEIGHT, 2):
        fifth[y][0:WIDTH:3] = [12] * len(range(0, WIDTH, 3))
    palette5 = list(palette4)
    palette5[255] = (255, 255, 255)
    chunks.append(frame_chunk([word_delta_chunk(fourth, fifth, set()), palette_chunk([(255, [(255, 255, 255)])])]))
    shown.append((fifth, palette5))

    chunks.append(frame_chunk([palette_chunk([(0, palette)]), word_delta_chunk(fifth, first, set(range(HEIGHT)))]))
    shown.append((first, list(palette)))
    return chunks, shown


# Comparison ------------------------------------------------------------------------------------

def rgb(picture, palette):
    return b"".join(bytes(palette[index]) for line in picture for index in line)


def ppm_pixels(path):
    data = path.read_bytes()
    header = f"P6\n{WIDTH} {HEIGHT}\n255\n".encode()
    if not data.startswith(header):
        raise SystemExit(f"{path.name}: not a {WIDTH}x{HEIGHT} PPM")
    return data[len(header):]


def first_difference(a, b):
    if len(a) != len(b):
        return f"{len(a)} bytes against {len(b)}"
    pixel = next(i for i in range(len(a)) if a[i] != b[i]) // 3
    return f"pixel ({pixel % WIDTH}, {pixel // WIDTH})"


def main():
    flic_dump = sys.argv[1]
    ffmpeg = sys.argv[2] if len(sys.argv) > 2 else "ffmpeg"
    chunks, shown = scripted_animation()
    expected = [rgb(picture, palette) for picture, palette in shown]
    size = WIDTH * HEIGHT * 3
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        animation = Path(folder) / "scripted.flc"
        animation.write_bytes(flc_file(chunks))
        decoded = subprocess.run([ffmpeg, "-v", "error", "-f", "flic", "-i", str(animation), "-fps_mode", "passthrough",
                                  "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
        theirs = [decoded[i:i + size] for i in range(0, len(decoded), size)]
        # The player plays on past the loop frame: the second frame to the loop frame again.
        played = len(chunks) + FRAME_COUNT
        subprocess.run([flic_dump, str(animation), folder, str(played)], check=True)
        ours = [ppm_pixels(Path(folder) / f"frame{i:04d}.ppm") for i in range(1, played + 1)]

    if len(theirs) != len(chunks):
        failures.append(f"ffmpeg decoded {len(theirs)} frames of {len(chunks)}")
    for i, frame in enumerate(theirs[:len(expected)]):
        if frame != expected[i]:
            failures.append(f"ffmpeg frame {i + 1} differs from the script at {first_difference(frame, expected[i])}")
    for i, frame in enumerate(ours):
        reference = theirs[i if i < len(chunks) else i - FRAME_COUNT] if len(theirs) == len(chunks) else None
        if reference is not None and frame != reference:
            failures.append(f"player frame {i + 1} differs from ffmpeg at {first_difference(frame, reference)}")
    for failure in failures:
        print(failure)
    print(f"{len(chunks)} frames decoded by ffmpeg, {len(ours)} by the player: "
          + ("different" if failures else "the same"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
