#!/usr/bin/env python3
"""AVI files with Cinepak video, written and decoded from the formats alone.

The writer puts together RIFF AVI files (a header list with one "strl" list per stream, a
"movi" list of "00dc" frames and "01wb" sound, an index) around Cinepak frames built field by
field: frames of strips, strips of codebook and vector chunks, all big-endian. The oracle
decodes Cinepak frames by the format's rules into RGB pictures and notes, for every pixel, the
U of the codebook entry that painted it.

Commands:
  handmade DUMP FOLDER         every hand-made movie through movie_dump, each frame equal to the
                               oracle's, pixel for pixel
  ffmpeg DUMP FFMPEG FOLDER    movies made by ffmpeg's Cinepak encoder (one strip and several)
                               through movie_dump, equal to the oracle's and to ffmpeg's own
                               decoding, except that green may be 1 higher where the entry's U is
                               negative and odd (ffmpeg halves U toward zero, the format shifts);
                               those pixels are counted and printed
  intro FFMPEG PATH SECONDS [SIZE [RATE [SOUND [SOUND_SECONDS]]]]
                               the intro movie: testsrc at 15 frames a second (or RATE), 320x240
                               (or SIZE), Cinepak, with a 440 Hz 16-bit 22050 Hz track (SOUND s16)
                               as long as the video (or SOUND_SECONDS), an 8-bit one (u8) or none;
                               SOUND mjpeg makes MJPEG video with the 16-bit track
  make NAME PATH               one hand-made movie, by name (see MOVIES and PLAYER_MOVIES)
  seeds FFMPEG FOLDER          the fuzz target's seeds: 32x32 ffmpeg movies, the hand-made ones and
                               files that lie about their sizes
"""

import struct
import subprocess
import sys
import tempfile
from pathlib import Path

try:
    import numpy as np
except ImportError:  # the writing commands (intro, make, seeds) run without numpy; comparing needs it
    np = None


# AVI files -------------------------------------------------------------------------------------

def chunk(code, data):
    """A chunk: four-character code, little-endian size, data padded to an even size."""
    pad = b"\0" if len(data) % 2 else b""
    return code + struct.pack("<I", len(data)) + data + pad


def list_chunk(kind, code, *chunks):
    return chunk(kind, code + b"".join(chunks))


def video_header(width, height, rate, scale, frames):
    strh = b"vids" + b"cvid" + struct.pack("<IHHIIIIIIIIhhhh", 0, 0, 0, 0, scale, rate, 0, frames, 0, 0xFFFFFFFF,
                                           0, 0, 0, 0, 0)
    strf = struct.pack("<IiiHH4sIiiII", 40, width, height, 1, 24, b"cvid", abs(width * height * 3) % 2**31, 0, 0, 0, 0)
    return list_chunk(b"LIST", b"strl", chunk(b"strh", strh), chunk(b"strf", strf))


def sound_header(channels, rate, bits, format_tag=1):
    block = channels * bits // 8
    strh = b"auds" + b"\0\0\0\0" + struct.pack("<IHHIIIIIIIIhhhh", 0, 0, 0, 0, block, rate * block, 0, 0, 0,
                                               0xFFFFFFFF, block, 0, 0, 0, 0)
    strf = struct.pack("<HHIIHH", format_tag, channels, rate, rate * block, block, bits)
    return list_chunk(b"LIST", b"strl", chunk(b"strh", strh), chunk(b"strf", strf))


def avi(frames, width, height, rate=15, scale=1, sound=None, sound_format=(1, 22050, 16, 1), frame_code=b"00dc"):
    """A movie of Cinepak frames; sound (bytes) goes in pieces between the frames."""
    streams = [video_header(width, height, rate, scale, len(frames))]
    if sound is not None:
        channels, srate, bits, tag = sound_format
        streams.append(sound_header(channels, srate, bits, tag))
    avih = struct.pack("<14I", min(1000000 * scale // max(rate, 1), 0xFFFFFFFF), 0, 0, 0x10, len(frames), 0, len(streams), 0,
                       width & 0xFFFFFFFF, height & 0xFFFFFFFF, 0, 0, 0, 0)
    hdrl = list_chunk(b"LIST", b"hdrl", chunk(b"avih", avih), *streams)
    movi = []
    pieces = split(sound, len(frames)) if sound is not None else [None] * len(frames)
    for frame, piece in zip(frames, pieces):
        movi.append(chunk(frame_code, frame))
        if piece:
            movi.append(chunk(b"01wb", piece))
    index = chunk(b"idx1", b"".join(struct.pack("<4sIII", b"00dc", 0x10, 0, len(f)) for f in frames))
    body = b"AVI " + hdrl + list_chunk(b"LIST", b"movi", *movi) + index
    return b"RIFF" + struct.pack("<I", len(body)) + body


def split(data, parts):
    step = -(-len(data) // parts) if parts else len(data)
    return [data[i * step:(i + 1) * step] for i in range(parts)]


# Cinepak frames --------------------------------------------------------------------------------

def cv_chunk(ident, data):
    return struct.pack(">HH", ident, 4 + len(data)) + data


def strip(chunks, top, left, bottom, right, ident=0x1000):
    body = b"".join(chunks)
    return struct.pack(">HHHHHH", ident, 12 + len(body), top, left, bottom, right) + body


def frame(strips, width, height, flags=0, count=None):
    body = b"".join(strips)
    length = 10 + len(body)
    return struct.pack(">B", flags) + length.to_bytes(3, "big") + struct.pack(
        ">HHH", width, height, len(strips) if count is None else count) + body


def codebook(entries, v1, grey=False, selective_flags=None):
    """Entries are (y0, y1, y2, y3[, u, v]); selective_flags the 32-bit flag words that go before
    every 32 entries, naming exactly the entries given, in order."""
    kind = 0x20 | (2 if v1 else 0) | (4 if grey else 0) | (1 if selective_flags is not None else 0)

    def entry_bytes(entry):
        return bytes(entry[:4]) + (b"" if grey else struct.pack("bb", entry[4], entry[5]))

    if selective_flags is None:
        return cv_chunk(kind << 8, b"".join(entry_bytes(e) for e in entries))
    data, given = b"", iter(entries)
    for word in selective_flags:
        data += struct.pack(">I", word)
        data += b"".join(entry_bytes(next(given)) for bit in range(32) if word & (0x80000000 >> bit))
    return cv_chunk(kind << 8, data)


def vectors_key(blocks):
    """A key chunk: blocks are ("v1", i) or ("v4", a, b, c, d); flag words interleaved as
    the reader takes them (a word is read when its first bit is needed)."""
    return _vectors(0x3000, [(1,) if b[0] == "v4" else (0,) for b in blocks], blocks)


def vectors_inter(blocks):
    """An inter chunk: blocks are None (kept), ("v1", i) or ("v4", a, b, c, d)."""
    bits = []
    for b in blocks:
        bits.append((0,) if b is None else ((1, 1) if b[0] == "v4" else (1, 0)))
    return _vectors(0x3100, bits, blocks)


def vectors_v1(indices):
    return cv_chunk(0x3200, bytes(indices))


def _vectors(ident, bits_per_block, blocks):
    out = bytearray()
    word_at, used = 0, 32
    for bits, block in zip(bits_per_block, blocks):
        for bit in bits:
            if used == 32:
                word_at, used = len(out), 0
                out += bytes(4)
            if bit:
                value = struct.unpack(">I", out[word_at:word_at + 4])[0] | (0x80000000 >> used)
                out[word_at:word_at + 4] = struct.pack(">I", value)
            used += 1
        if block is not None:
            out += bytes(block[1:])
    return cv_chunk(ident, bytes(out))


# The oracle ------------------------------------------------------------------------------------

def clamp(value):
    return max(0, min(255, value))


def entry_pixels(y, u, v):
    return [(clamp(l + 2 * v), clamp(l - (u >> 1) - v), clamp(l + 2 * u)) for l in y]


class Decoder:
    """Cinepak by the format's rules: 32 strips of two codebooks of 256 entries, kept between
    frames; each entry four (r, g, b) pixels and its U."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.picture = np.zeros((height, width, 3), np.uint8)
        self.u = np.zeros((height, width), np.int16)
        empty = ([(0, 0, 0)] * 4, 0)
        self.books = [{"v1": [empty] * 256, "v4": [empty] * 256} for _ in range(32)]

    def frame(self, data):
        if len(data) < 10:
            return
        flags = data[0]
        size = min(len(data), int.from_bytes(data[1:4], "big"))
        strips = min(struct.unpack(">H", data[8:10])[0], 32)
        pos, previous_bottom = 10, 0
        for s in range(strips):
            if size - pos < 12:
                return
            _, strip_size, top, left, bottom, right = struct.unpack(">6H", data[pos:pos + 12])
            if strip_size < 12 or strip_size > size - pos:
                return
            if top == 0:
                top, bottom = previous_bottom, previous_bottom + bottom
            previous_bottom = bottom
            if s > 0 and not flags & 1:
                self.books[s] = {k: list(v) for k, v in self.books[s - 1].items()}
            self.strip(self.books[s], (top, left, bottom, right), data[pos + 12:pos + strip_size])
            pos += strip_size

    def strip(self, books, area, data):
        pos = 0
        while len(data) - pos >= 4:
            ident, size = struct.unpack(">HH", data[pos:pos + 4])
            if size < 4 or size > len(data) - pos:
                return
            body = data[pos + 4:pos + size]
            if 0x2000 <= ident <= 0x2FFF:
                self.codebook(books, ident >> 8, body)
            elif 0x3000 <= ident <= 0x3FFF:
                self.vectors(books, area, ident, body)
            pos += size

    def codebook(self, books, kind, data):
        book = books["v1" if kind & 2 else "v4"]
        n = 4 if kind & 4 else 6
        pos, flags = 0, 0
        for index in range(256):
            if kind & 1 and index % 32 == 0:
                if len(data) - pos < 4:
                    return
                flags = struct.unpack(">I", data[pos:pos + 4])[0]
                pos += 4
            if kind & 1 and not flags & (0x80000000 >> (index % 32)):
                continue
            if len(data) - pos < n:
                return
            y = list(data[pos:pos + 4])
            u, v = struct.unpack("bb", data[pos + 4:pos + 6]) if n == 6 else (0, 0)
            book[index] = (entry_pixels(y, u, v), u)
            pos += n

    def vectors(self, books, area, ident, data):
        top, left, bottom, right = area
        state = {"pos": 0, "flags": 0, "mask": 0}

        def flag():
            if not state["mask"]:
                if len(data) - state["pos"] < 4:
                    return None
                state["flags"] = struct.unpack(">I", data[state["pos"]:state["pos"] + 4])[0]
                state["pos"] += 4
                state["mask"] = 0x80000000
            bit = 1 if state["flags"] & state["mask"] else 0
            state["mask"] >>= 1
            return bit

        def take(count):
            if len(data) - state["pos"] < count:
                return None
            out = data[state["pos"]:state["pos"] + count]
            state["pos"] += count
            return out

        for y in range(top, bottom, 4):
            for x in range(left, right, 4):
                if ident & 0x0200:
                    code = "v1"
                else:
                    first = flag()
                    if first is None:
                        return
                    if not ident & 0x0100:
                        code = "v4" if first else "v1"
                    elif not first:
                        continue
                    else:
                        second = flag()
                        if second is None:
                            return
                        code = "v4" if second else "v1"
                got = take(1 if code == "v1" else 4)
                if got is None:
                    return
                if code == "v1":
                    pixels, u = books["v1"][got[0]]
                    for dy in range(4):
                        for dx in range(4):
                            self.put(x + dx, y + dy, pixels[dy // 2 * 2 + dx // 2], u)
                else:
                    for q in range(4):
                        pixels, u = books["v4"][got[q]]
                        for dy in range(2):
                            for dx in range(2):
                                self.put(x + q % 2 * 2 + dx, y + q // 2 * 2 + dy, pixels[dy * 2 + dx], u)

    def put(self, x, y, rgb, u):
        if x < self.width and y < self.height:
            self.picture[y, x] = rgb
            self.u[y, x] = u


def avi_frames(data):
    """The first video stream's frames of an AVI file, in file order (a plain walk of our own)."""
    frames, fmt = [], {}
    counter, kind, video = -1, None, None

    def walk(start, end):
        nonlocal counter, kind, video
        pos = start
        while pos + 8 <= end:
            code, size = data[pos:pos + 4], struct.unpack("<i", data[pos + 4:pos + 8])[0]
            if size < 0 or size > end - pos - 8:
                return
            body = pos + 8
            if code in (b"RIFF", b"LIST") and size > 3:
                if data[body:body + 4] == b"strl":
                    counter += 1
                walk(body + 4, body + size)
            elif code == b"strh" and size >= 32:
                kind = data[body:body + 4]
                if kind == b"vids" and video is None:
                    video = counter
            elif code == b"strf" and kind == b"vids" and counter == video:
                fmt["size"] = struct.unpack("<ii", data[body + 4:body + 12])
            elif code[:2].isdigit() and int(code[:2]) == video and code[2:3] == b"d" and code[3:4] in b"bc":
                frames.append(data[body:body + size])
            pos = body + size + (size & 1)

    walk(12, len(data))
    width, height = fmt["size"]
    return frames, width, abs(height)


def oracle(data):
    """Every frame's picture and U map, as the oracle decodes the file."""
    frames, width, height = avi_frames(data)
    decoder = Decoder(width, height)
    out = []
    for f in frames:
        decoder.frame(f)
        out.append((decoder.picture.copy(), decoder.u.copy()))
    return out


def read_ppm(path):
    raw = Path(path).read_bytes()
    parts = raw.split(b"\n", 3)
    width, height = map(int, parts[1].split())
    return np.frombuffer(parts[3], np.uint8).reshape(height, width, 3)


def dump(tool, movie, folder):
    out = subprocess.run([tool, str(movie), str(folder)], capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit(f"movie_dump failed on {movie}: {out.stderr}")
    width, height, count = map(int, out.stdout.split())
    return [read_ppm(Path(folder) / f"frame{i:04d}.ppm") for i in range(1, count + 1)]


# Hand-made movies ------------------------------------------------------------------------------

def ramp_entries(seed, count=256, grey=False):
    entries = []
    for i in range(count):
        y = [(seed + i * 7 + k * 37) % 256 for k in range(4)]
        if grey:
            entries.append(tuple(y))
        else:
            entries.append(tuple(y) + (((i * 13 + seed) % 256) - 128, ((i * 29 + seed * 3) % 256) - 128))
    return entries


def mixed_blocks(count, seed):
    blocks = []
    for i in range(count):
        if (i * 5 + seed) % 3 == 0:
            blocks.append(("v1", (i * 11 + seed) % 256))
        else:
            blocks.append(("v4",) + tuple((i * 3 + k * 61 + seed) % 256 for k in range(4)))
    return blocks


def full_books(seed):
    return [codebook(ramp_entries(seed), v1=True), codebook(ramp_entries(seed + 100), v1=False)]


def movie_selective(w=32, h=16):
    blocks = (w // 4) * (h // 4)
    first = frame([strip(full_books(1) + [vectors_key(mixed_blocks(blocks, 0))], 0, 0, h, w)], w, h)
    # Only entries 0, 3, 31 of the first 32 and 40 and 255 later are replaced; 256 entries need 8
    # flag words, some empty.
    flags = [0x90000001, 0x00800000, 0, 0, 0, 0, 0, 0x00000001]
    picked = [(200, 10, 20, 30, -7, 5), (1, 2, 3, 4, -128, 127), (90, 91, 92, 93, 33, -33),
              (250, 5, 128, 64, -1, -1), (17, 34, 51, 68, 100, -100)]
    update_v4 = codebook(picked, v1=False, selective_flags=flags)
    update_v1 = codebook(picked[::-1], v1=True, selective_flags=flags)
    again = [("v4", 0, 3, 31, 40) if i % 2 else ("v1", (0, 3, 31, 40, 255)[i % 5]) for i in range(blocks)]
    second = frame([strip([update_v4, update_v1, vectors_key(again)], 0, 0, h, w)], w, h, flags=1)
    return avi([first, second], w, h)


def movie_grey(w=24, h=12):
    blocks = (w // 4) * (h // 4)
    books = [codebook(ramp_entries(5, grey=True), v1=True, grey=True),
             codebook(ramp_entries(9, grey=True), v1=False, grey=True)]
    first = frame([strip(books + [vectors_key(mixed_blocks(blocks, 2))], 0, 0, h, w)], w, h)
    sel = codebook([(10, 20, 30, 40), (250, 240, 230, 220)], v1=False, grey=True,
                   selective_flags=[0x40000000, 0x00000001, 0, 0, 0, 0, 0, 0])
    second = frame([strip([sel, vectors_key(mixed_blocks(blocks, 4))], 0, 0, h, w)], w, h)
    return avi([first, second], w, h)


def movie_v1_only(w=20, h=20):
    blocks = (w // 4) * (h // 4)
    first = frame([strip(full_books(3) + [vectors_v1([(i * 37) % 256 for i in range(blocks)])], 0, 0, h, w)], w, h)
    # A vector chunk that runs out half way: the rest stays.
    second = frame([strip([vectors_v1([7] * (blocks // 2))], 0, 0, h, w)], w, h)
    return avi([first, second], w, h)


def movie_strips(w=32, h=40):
    # Three strips stacked by top 0 (heights 8, 12, 8), then one placed at an explicit top over
    # part of the picture, narrower than it.
    heights = [8, 12, 8]
    strips = []
    for s, height in enumerate(heights):
        blocks = (w // 4) * (height // 4)
        chunks = (full_books(10 * s) if s == 0 else []) + [vectors_key(mixed_blocks(blocks, s))]
        strips.append(strip(chunks, 0, 0, height, w))
    strips.append(strip([codebook(ramp_entries(77), v1=False), vectors_key(mixed_blocks(4 * 2, 9))], 24, 8, 32, 24))
    first = frame(strips, w, h)
    # The same strips with frame flag bit 0: no codebook copy between strips, so the second and
    # third strips paint from their own codebooks, kept from the first frame.
    second_strips = [strip([codebook(ramp_entries(200), v1=True), vectors_v1([i for i in range(16)])], 0, 0, 8, w),
                     strip([vectors_v1([i * 3 for i in range(24)])], 0, 0, 12, w),
                     strip([vectors_v1([i * 5 for i in range(16)])], 0, 0, 8, w)]
    second = frame(second_strips, w, h, flags=1)
    third = frame(second_strips, w, h, flags=0)
    return avi([first, second, third], w, h)


def movie_inter(w=32, h=16):
    blocks = (w // 4) * (h // 4)
    first = frame([strip(full_books(4) + [vectors_key(mixed_blocks(blocks, 1))], 0, 0, h, w)], w, h)
    unchanged = frame([strip([vectors_inter([None] * blocks)], 0, 0, h, w)], w, h)
    some = [None if i % 3 else (("v4", 1, 2, 3, 4) if i % 2 else ("v1", 9)) for i in range(blocks)]
    changed = frame([strip([vectors_inter(some)], 0, 0, h, w)], w, h)
    return avi([first, unchanged, changed], w, h)


def movie_many_strips(w=8, h=4 * 34):
    strips = []
    for s in range(34):
        chunks = [codebook(ramp_entries(s * 5), v1=True), vectors_v1([s * 7, s * 7 + 1])]
        strips.append(strip(chunks, 0, 0, 4, w))
    return avi([frame(strips, w, h)], w, h)


def movie_short_frames(w=16, h=8):
    blocks = (w // 4) * (h // 4)
    first = frame([strip(full_books(6) + [vectors_key(mixed_blocks(blocks, 3))], 0, 0, h, w)], w, h)
    tiny = first[:9]  # under 10 bytes: ignored
    last = frame([strip([vectors_v1([1] * blocks)], 0, 0, h, w)], w, h)
    return avi([first, tiny, b"", last], w, h)


def movie_clipped(w=30, h=22):
    # A picture whose sizes are no multiples of 4, and a strip wider and taller than it.
    blocks = 8 * 6
    first = frame([strip(full_books(8) + [vectors_key(mixed_blocks(blocks, 5))], 0, 0, 24, 32)], w, h)
    # Damaged sizes: a chunk longer than its strip, a strip shorter than its header.
    bad_chunk = frame([strip([struct.pack(">HH", 0x3200, 400) + bytes(8)], 0, 0, h, w)], w, h)
    bad_strip = frame([struct.pack(">6H", 0x1000, 8, 0, 0, h, w)], w, h, count=1)
    long_length = frame([strip([vectors_v1([3] * 64)], 0, 0, h, w)], w, h)
    cut = long_length[:1] + (20).to_bytes(3, "big") + long_length[4:]  # length field cuts the frame
    return avi([first, bad_chunk, bad_strip, cut], w, h)


MOVIES = {
    "selective": movie_selective,
    "grey": movie_grey,
    "v1-only": movie_v1_only,
    "strips": movie_strips,
    "inter": movie_inter,
    "many-strips": movie_many_strips,
    "short-frames": movie_short_frames,
    "clipped": movie_clipped,
}

# Movies for the player's own tests: a Cinepak stream without frames, and a second of sound in
# 300 channels, which no playback device takes.
PLAYER_MOVIES = {
    "no-frames": lambda: avi([], 16, 16),
    "many-channels": lambda: avi([frame([strip(full_books(1) + [vectors_v1([5] * 16)], 0, 0, 16, 16)], 16, 16)] * 15,
                                 16, 16, sound=bytes(60 * 2 * 300), sound_format=(300, 22050, 16, 1)),
}


def deep_lists(depth=100):
    """A movie whose frame list lies inside depth nested lists."""
    inner = list_chunk(b"LIST", b"movi", chunk(b"00dc", movie_frames_v1(16, 16)))
    for _ in range(depth - 1):
        inner = list_chunk(b"LIST", b"rec ", inner)
    whole = avi([movie_frames_v1(16, 16)], 16, 16)
    return whole[:4] + struct.pack("<I", len(whole) - 8 + len(inner)) + whole[8:] + inner


def movie_frames_v1(w, h):
    return frame([strip(full_books(2) + [vectors_v1([9] * (w // 4 * h // 4))], 0, 0, h, w)], w, h)


# The fuzz target's seeds for the sizes a file may lie about: lists nested past the limit, a
# height of -2^31 and a rate that puts frames past any int.
SEED_MOVIES = {
    "deep-lists": deep_lists,
    "height-min": lambda: avi([movie_frames_v1(16, 16)], 16, -2**31),
    "fast-rate": lambda: avi([movie_frames_v1(16, 16)] * 3, 16, 16, rate=0xFFFFFFFF, scale=1),
    "slow-rate": lambda: avi([movie_frames_v1(16, 16)] * 3, 16, 16, rate=1, scale=0xFFFFFFFF),
}


# Commands --------------------------------------------------------------------------------------

def compare_handmade(tool, folder):
    failures = 0
    for name, make in MOVIES.items():
        data = make()
        path = Path(folder) / f"{name}.avi"
        path.write_bytes(data)
        frames_dir = Path(folder) / name
        frames_dir.mkdir(exist_ok=True)
        ours = dump(tool, path, frames_dir)
        expected = oracle(data)
        if len(ours) != len(expected):
            print(f"{name}: {len(ours)} frames, the oracle {len(expected)}")
            failures += 1
            continue
        for i, (got, (want, _)) in enumerate(zip(ours, expected)):
            if not np.array_equal(got, want):
                diff = np.argwhere((got != want).any(axis=2))
                print(f"{name} frame {i + 1}: {len(diff)} pixels differ, first at {diff[0].tolist()}")
                failures += 1
        # Each case must show something: a picture that stayed black would prove nothing.
        if not any(want.any() for want, _ in expected):
            print(f"{name}: every frame is black")
            failures += 1
    print(f"{len(MOVIES)} hand-made movies, {failures} failures")
    return failures == 0


def ffmpeg_movie(ffmpeg, path, size, seconds, rate=15, strips=None, sound="s16", sound_seconds=None):
    command = [ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc=size={size}:rate={rate}:duration={seconds}"]
    if sound != "none":
        command += ["-f", "lavfi", "-i",
                    f"sine=frequency=440:sample_rate=22050:duration={sound_seconds or seconds}"]
    command += ["-c:v", "mjpeg" if sound == "mjpeg" else "cinepak"]
    if strips:
        command += ["-min_strips", str(strips), "-max_strips", str(strips)]
    if sound != "none":
        command += ["-c:a", "pcm_u8" if sound == "u8" else "pcm_s16le", "-ac", "1"]
    subprocess.run(command + ["-f", "avi", str(path)], check=True)


def ffmpeg_frames(ffmpeg, path, width, height):
    raw = subprocess.run([ffmpeg, "-v", "error", "-i", str(path), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         check=True, capture_output=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, height, width, 3)


def compare_ffmpeg(tool, ffmpeg, folder):
    ok = True
    for name, size, strips in (("one-strip", "320x240", None), ("three-strips", "96x72", 3)):
        path = Path(folder) / f"{name}.avi"
        ffmpeg_movie(ffmpeg, path, size, 2, strips=strips)
        width, height = map(int, size.split("x"))
        frames_dir = Path(folder) / name
        frames_dir.mkdir(exist_ok=True)
        ours = dump(tool, path, frames_dir)
        theirs = ffmpeg_frames(ffmpeg, path, width, height)
        expected = oracle(path.read_bytes())
        if len(ours) != len(theirs) or len(ours) != 30:
            print(f"{name}: {len(ours)} frames, ffmpeg {len(theirs)}, 30 expected")
            ok = False
            continue
        allowed_total = 0
        for i, (got, reference, (want, u)) in enumerate(zip(ours, theirs, expected)):
            if not np.array_equal(got, want):
                print(f"{name} frame {i + 1}: differs from the oracle")
                ok = False
            differs = (got != reference).any(axis=2)
            # Allowed: green one higher where U is negative and odd (U >> 1 is one below U / 2).
            odd = (u < 0) & (u % 2 == 1)
            green = got[..., 1].astype(int) - reference[..., 1].astype(int)
            allowed = differs & odd & (green == 1) & (got[..., 0] == reference[..., 0]) & \
                (got[..., 2] == reference[..., 2])
            if (differs & ~allowed).any():
                bad = np.argwhere(differs & ~allowed)
                print(f"{name} frame {i + 1}: {len(bad)} pixels differ from ffmpeg, first at {bad[0].tolist()}")
                ok = False
            allowed_total += int(allowed.sum())
        print(f"{name}: 30 frames of {size} equal ffmpeg's but for {allowed_total} pixels of odd negative U")
    return ok


def write_seeds(ffmpeg, folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    ffmpeg_movie(ffmpeg, folder / "ffmpeg-32x32-sound", "32x32", 0.4)
    ffmpeg_movie(ffmpeg, folder / "ffmpeg-32x32-strips", "32x32", 0.4, strips=2, sound="none")
    for name, make in {**MOVIES, **PLAYER_MOVIES, **SEED_MOVIES}.items():
        (folder / name).write_bytes(make())


def main(argv):
    if len(argv) >= 3 and argv[0] == "handmade":
        with tempfile.TemporaryDirectory() as scratch:
            return 0 if compare_handmade(argv[1], argv[2] if argv[2] != "-" else scratch) else 1
    if len(argv) >= 4 and argv[0] == "ffmpeg":
        with tempfile.TemporaryDirectory() as scratch:
            return 0 if compare_ffmpeg(argv[1], argv[2], argv[3] if argv[3] != "-" else scratch) else 1
    if len(argv) >= 4 and argv[0] == "intro":
        size = argv[4] if len(argv) > 4 else "320x240"
        rate = int(argv[5]) if len(argv) > 5 else 15
        sound = argv[6] if len(argv) > 6 else "s16"
        ffmpeg_movie(argv[1], argv[2], size, argv[3], rate=rate, sound=sound,
                     sound_seconds=argv[7] if len(argv) > 7 else None)
        return 0
    if len(argv) == 3 and argv[0] == "make":
        Path(argv[2]).write_bytes({**MOVIES, **PLAYER_MOVIES}[argv[1]]())
        return 0
    if len(argv) == 3 and argv[0] == "seeds":
        write_seeds(argv[1], argv[2])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
