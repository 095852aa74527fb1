#!/usr/bin/env python3
"""Recomputes the frames of a wave or wet texture from the description of its drops, its two
height fields and its slope tables.

  water_oracle.py wave|wet SIZE SEED WORD...

The texture is SIZE x SIZE texels, made and loaded with its initial properties; the shared
random table is built afresh from SEED. The words (see fractal_model.run) set properties
(DropType=6, DropSpeed=200, ...), place drops (drop:X:Y, in texels), give the wet texture its
source (source:MUL[:N], an N x N picture, SIZE x SIZE unless N is given, whose byte i is
(i * MUL + i // N) mod 256) and
run frames (frames:N, each printed as one line of hex)."""
import math
import sys

import numpy as np

from fractal_model import Tables, run

F = np.float32


def trunc(x):
    return int(math.trunc(float(x)))


def field_step_table():
    table = []
    for i in range(1536):
        a = (i >> 1) + (1 if i < 768 else 0)
        table.append(0 if a < 256 else min(a - 256, 255))
    return np.array(table, dtype=np.int64)


class Water:
    def __init__(self, size, seed):
        self.tables = Tables(seed)
        self.usize = self.vsize = size
        self.DropType, self.RippleStrength, self.DropSpeed, self.DropPhase = 1, 128, 8, 8
        self.DropSize, self.DropDepth = 30, 255
        self.frame_count = 0
        self.field_phase = 0
        self.drops = []
        self.e, self.h = size // 2, size // 2
        self.first = np.full((self.h, self.e), 128, dtype=np.int64)
        self.second = np.full((self.h, self.e), 128, dtype=np.int64)
        self.step_table = field_step_table()
        self.texels = np.zeros((size, size), dtype=np.uint8)
        self.slope = None

    # The drops.

    def drop(self, x, y):
        if x < 0 or y < 0 or x >= self.usize or y >= self.vsize or len(self.drops) == 256:
            return
        d = dict(type=self.DropType, depth=0, x=x >> 1, y=y >> 1, a=0, b=0, c=0, d=0)
        self.drops.append(d)
        t = ((self.frame_count & 255) * self.DropSpeed + self.DropPhase) & 255
        kind = self.DropType
        if kind in (1, 3):
            d.update(depth=t, d=self.DropSpeed, a=0, b=0, c=0)
        elif kind == 2:
            d.update(depth=t, d=self.DropSpeed)
        elif kind in (6, 7):
            v = self.DropSpeed
            if self.DropSpeed > 127:
                v = 255 - self.DropSpeed
                d["type"] = 64 if kind == 6 else 65
            step = 65535 // (128 - v)
            b = (((self.DropPhase * 256 + step * self.frame_count) & 0xFFFFFFFF) >> 8) & 255
            d.update(depth=self.DropDepth, a=0, c=step & 255, d=step >> 8, b=b)
        elif 8 <= kind <= 11 or kind in (16, 17):
            d.update(depth=self.DropDepth, d=self.DropSize)
        elif 12 <= kind <= 15:
            d.update(depth=t, c=self.DropSpeed, d=self.DropSize)
        elif kind == 18:
            d.update(depth=self.DropDepth, a=t, d=self.DropSpeed >> 2)
        elif kind == 19:
            d.update(depth=self.DropDepth, a=self.tables.rand(), d=self.DropSpeed >> 2)

    def both(self, x, y, value, wrap=True):
        if wrap:
            x, y = x & (self.e - 1), y & (self.h - 1)
        self.first[y, x] = self.second[y, x] = value

    def pair(self, x, y, first, second):
        self.first[y, x], self.second[y, x] = first, second

    def paint_drops(self):
        self.frame_count += 1
        sin, rand = self.tables.sin, self.tables.rand
        for d in self.drops:
            kind, x, y = d["type"], d["x"], d["y"]
            if kind == 0:
                self.both(x, y, d["d"], False)
            elif kind in (1, 2, 3):
                d["depth"] = (d["depth"] + d["d"]) & 255
                s = sin[d["depth"]]
                self.both(x, y, s if kind == 1 else s // 2 + 64 if kind == 2 else max(s, 128), False)
            elif kind == 4:
                self.pair(x, y, 185, 71)
                r1, r2 = rand(), rand()
                d["x"] = ((x + (r2 & 3) - (r1 & 3)) & 255) & (self.e - 1)
                r3, r4 = rand(), rand()
                d["y"] = ((y + (r4 & 3) - (r3 & 3)) & 255) & (self.h - 1)
            elif kind == 5:
                r1 = rand()
                self.pair(x, y, r1, rand())
            elif kind in (6, 7, 64, 65):
                value = d["a"] + 256 * d["b"]
                change = d["c"] + 256 * d["d"]
                value = (value + change if kind in (6, 7) else value - change) & 0xFFFF
                d["a"], d["b"] = value & 255, value >> 8
                div = 16 if kind in (6, 64) else 8
                b = d["b"]
                self.both(x + sin[b] // div, y + sin[(b + 64) & 255] // div, d["depth"])
            elif 8 <= kind <= 15:
                value = d["depth"]
                if kind >= 12:
                    d["depth"] = (d["depth"] + d["c"]) & 255
                    value = sin[d["depth"]]
                dx, dy = [(1, 0), (0, 1), (-1, 1), (1, 1)][(kind - 8) % 4]
                for k in range(d["d"] // 2 + 1):
                    self.both(x + dx * k, y + dy * k, value)
            elif kind == 16:
                if rand() & 15 == 0:
                    r2, r3 = rand(), rand()
                    px = (x + r3 * d["d"] // 256) & (self.e - 1)
                    py = (y + r2 * d["d"] // 256) & (self.h - 1)
                    self.pair(px, py, d["depth"], 255 - d["depth"])
            elif kind == 17:
                n = d["d"] // 2
                for row in range(n):
                    for col in range(n):
                        self.both(x + col, y + row, d["depth"])
            elif kind in (18, 19):
                d["a"] = (d["a"] + d["d"]) & 255
                if d["a"] <= d["d"]:
                    if kind == 19:
                        d["a"] = rand()
                    self.pair(x, y, d["depth"], 255 - d["depth"])

    # The fields and the texels.

    def step_fields(self):
        self.field_phase = (self.field_phase + 1) & 255
        odd = self.field_phase & 1
        S = self.first if odd else self.second
        T = self.slope
        G = np.roll(S, -1, axis=1) - np.roll(S, 1, axis=1)  # G[r, c] = S[r, c + 1] - S[r, c - 1]
        if odd:
            below = lambda A: np.roll(A, -1, axis=0)
            total = S + np.roll(S, -1, axis=1) + below(S) + below(np.roll(S, -1, axis=1))
            self.second = self.step_table[total - 2 * self.second + 512]
            G2 = below(G)  # g(S, r + 1, c)
        else:
            above = lambda A: np.roll(A, 1, axis=0)
            left = lambda A: np.roll(A, 1, axis=1)
            total = above(left(S)) + above(S) + left(S) + S
            self.first = self.step_table[total - 2 * self.first + 512]
            G, G2 = left(G), left(above(G))  # g(S, r, c - 1) and g(S, r - 1, c - 1)
        P = G + G2
        Q = np.roll(P, 1, axis=1)
        near = G2 if odd else G
        quad = [
            T[(P >> 1) + (Q >> 1) + 512],
            T[(P & ~1) + 512],
            T[np.roll(near, 1, axis=1) + near + 512],
            T[2 * near + 512],
        ]
        rows = np.arange(self.h)[:, None] * 2 - (0 if odd else 1)
        cols = np.arange(self.e)[None, :] * 2 - (0 if odd else 1)
        for k, values in enumerate(quad):
            r = (rows + (k >> 1)) % self.vsize
            c = (cols + (k & 1)) % self.usize
            self.texels[r, c] = values & 255


class Wave(Water):
    def __init__(self, size, seed):
        super().__init__(size, seed)
        self.LightAngle, self.BumpMapAngle, self.HighlightStrength, self.HighlightWidth = 50, 170, 180, 32
        self.load()

    def load(self):
        la = F(self.LightAngle * 0.012319971190548208)
        va = F(self.BumpMapAngle * 0.012319971190548208)
        table = []
        for i in range(1024):
            c = F(F(F(self.RippleStrength) / F(255)) * F(512 - i)) / F(196)
            n = F(float(c) * 1.5707499980926514 / (abs(float(c)) + 1) + 1.5707963267948966)
            result = trunc(math.cos(float(n) - float(la)) * (256 - (self.HighlightStrength >> 1)))
            w = F(self.HighlightWidth * F(0.001953125))
            h = F(F(F(F(2) * n) - la) - va)
            if F(w * w) > F(h * h):
                result += trunc(F(F(w - abs(h)) * F(2 * self.HighlightStrength)) / w)
            table.append(min(max(result, 0), 255))
        self.slope = np.array(table, dtype=np.int64)

    def next_frame(self):
        if self.usize < 8 or self.vsize < 8:
            return
        self.paint_drops()
        self.step_fields()


class Wet(Water):
    def __init__(self, size, seed):
        super().__init__(size, seed)
        self.picture = None
        self.load()

    def source(self, mul, size=None):
        """A square picture, of the texture's size unless another is given; a smaller one is
        enlarged, each of its texels repeated."""
        size = size or self.usize
        i = np.arange(size * size, dtype=np.int64)
        picture = ((i * mul + i // size) % 256).astype(np.uint8).reshape(size, size)
        repeat = self.usize // size
        self.picture = np.repeat(np.repeat(picture, repeat, axis=0), repeat, axis=1)

    def load(self):
        scale = F(self.RippleStrength * 0.001953125)
        table = [min(max(trunc(F(scale * F(i - 511))), -128), 127) for i in range(1024)]
        self.slope = np.array(table, dtype=np.int64) & 255

    def next_frame(self):
        if self.picture is None or self.usize < 8 or self.vsize < 8:
            return
        self.paint_drops()
        self.step_fields()
        cols = np.arange(self.usize)
        for y in range(self.vsize):
            self.texels[y] = self.picture[y][(cols + self.texels[y].astype(np.int64)) & (self.usize - 1)]


def main():
    kind, size, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    run((Wave if kind == "wave" else Wet)(size, seed), sys.argv[4:])


if __name__ == "__main__":
    main()
