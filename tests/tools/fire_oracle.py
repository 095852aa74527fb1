#!/usr/bin/env python3
"""Recomputes the frames of a fire texture from the description of its sparks, its pen, its
lightning and its rising heat.

  fire_oracle.py SIZE SEED WORD...

The texture is SIZE x SIZE texels, made and loaded with its initial properties; the shared
random table is built afresh from SEED. The words (see fractal_model.run) set properties
(SparkType=23, FireFlags=1, ...), place sparks (spark:X:Y, as AddSpark), paint with the pen
(paint:X:Y:BUTTONS), load it again (load: the heat table follows HeatRetention) and run frames
(frames:N, each printed as one line of hex)."""
import sys

import numpy as np

from fractal_model import Tables, run

FIELDS = ("type", "heat", "x", "y", "a", "b", "c", "d")


def signed(byte):
    return byte - 256 if byte > 127 else byte


def code(d):
    """A displacement as a lightning code: even for positive, odd for negative."""
    return (d & ~1) & 255 if d >= 0 else ((-d) | 1) & 255


def decode(c):
    return c if c & 1 == 0 else -c


def cdiv(a, b):
    """Integer division toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


class Pointer:
    """The pointer state all fire textures share."""

    x = y = left = right = 0
    start_x = start_y = 0


class Fire:
    def __init__(self, size, seed):
        self.tables = Tables(seed)
        self.usize = self.vsize = size
        self.umask = self.vmask = size - 1
        self.SparkType, self.HeatRetention, self.FireFlags = 4, 220, 0
        self.PenHeat, self.PenSize, self.PenSize2, self.PenArea = 255, 96, 0, 24
        self.PenRate, self.PenPhase, self.PenDriftX, self.PenDriftY = 16, 16, 130, 142
        self.PenCopies, self.SparksLimit = 0, 1024
        self.frame_count = self.place_phase = self.draw_phase = 0
        self.has_hold_sparks = 1
        self.press_x = self.press_y = 0
        # The list's entries keep what they held when a spark leaves them.
        self.sparks = [dict.fromkeys(FIELDS, 0) for _ in range(self.SparksLimit)]
        self.count = 0
        self.texels = np.zeros((size, size), dtype=np.uint8)
        self.load()

    def load(self):
        loss = (255 - self.HeatRetention) / 16
        self.heat_table = np.array([int(min(max(i / 4 + 1 - loss, 0), 255)) for i in range(1024)], dtype=np.uint8)

    def rand(self):
        return self.tables.rand()

    def put(self, x, y, value):
        self.texels[y & self.vmask, x & self.umask] = value & 255

    def room(self):
        return self.count < self.SparksLimit

    def spawn(self, parent, kind, x, y, **fields):
        """Appends a spark of the kind; the caller has checked for room."""
        spark = self.sparks[self.count]
        self.count += 1
        spark.update(type=kind, x=x & 255, y=y & 255)
        for name in ("heat", "a", "b", "c", "d"):
            if name in fields:
                value = fields[name]
                spark[name] = (parent[name] if value == "copy" else value) & 255

    def wrapped(self, s, dx, dy):
        return ((s["x"] + dx) & 255) & self.umask, ((s["y"] + dy) & 255) & self.vmask

    # The frame.

    def next_frame(self):
        if self.usize < 8 or self.vsize < 8:
            return
        self.redraw_sparks()
        old = self.texels.astype(np.int64)
        left = lambda rows: np.roll(rows, 1, axis=1)
        right = lambda rows: np.roll(rows, -1, axis=1)
        if self.FireFlags & 1:
            below = np.roll(old, -1, axis=0)
            total = below + left(below) + right(below) + np.roll(old, -2, axis=0)
        else:
            total = old + left(old) + right(old) + np.roll(old, -1, axis=0)
        self.texels = self.heat_table[total]
        if self.has_hold_sparks:
            found = False
            for s in self.sparks[: self.count]:
                if s["type"] == 22:
                    found = True
                    s["b"] = int(self.texels[s["y"], s["x"]])
                    if s["b"] < 38:
                        self.texels[s["y"], s["x"]] = s["a"]
            if not found:
                self.has_hold_sparks = 0

    def redraw_sparks(self):
        self.draw_phase = (self.draw_phase + self.PenRate) & 255
        self.frame_count += 1
        i = 0
        while i < self.count:
            s = self.sparks[i]
            if self.act(s):
                self.remove(i)
            i += 1

    def remove(self, i):
        """The last active spark moves into slot i; its old slot keeps a copy."""
        self.count -= 1
        self.sparks[i] = dict(self.sparks[self.count])

    def drift(self, s, vx, vy):
        """Both steps are signed bytes: an angle-drift's 255 - 127 reads as -128."""
        for axis, v, mask in (("x", signed(vx & 255), self.umask), ("y", signed(vy & 255), self.vmask)):
            r = self.rand() & 127
            if v < 0 and r < -v:
                s[axis] = (s[axis] - 1) & mask
            elif v >= 0 and r < v:
                s[axis] = (s[axis] + 1) & mask

    def rise_drift(self, s):
        r = self.rand() & 127
        vx = signed(s["a"])
        if vx < 0 and r < -vx:
            s["x"] = (s["x"] - 1) & self.umask
        elif vx >= 0 and r < vx:
            s["x"] = (s["x"] + 1) & self.umask
        s["y"] = (s["y"] - 2) & self.vmask

    def jitter_odd(self, s):
        """Each R written is a draw of its own: the odd one lets the next one move the spark."""
        for axis, mask in (("x", self.umask), ("y", self.vmask)):
            if self.rand() & 1:
                s[axis] = ((s[axis] + (self.rand() & 15) - 7) & 255) & mask

    def jitter(self, s):
        for axis, mask in (("x", self.umask), ("y", self.vmask)):
            first = self.rand()
            second = self.rand()
            s[axis] = ((s[axis] + (second & 7) - (first & 7)) & 255) & mask

    def scattered(self, s):
        """A position up to 31 texels right and down of the spark: two draws."""
        dx = self.rand() & 31
        dy = self.rand() & 31
        return self.wrapped(s, dx, dy)

    def spread(self, s, reach):
        """A position up to reach texels right and down of the spark: two draws, each scaled."""
        dx = self.rand() * reach >> 8
        dy = self.rand() * reach >> 8
        return self.wrapped(s, dx, dy)

    def act(self, s):
        """Runs one spark's frame; True when it is to be removed."""
        kind, sin, bright = s["type"], self.tables.sin, self.tables.bright
        rand, x, y = self.rand, s["x"], s["y"]
        if kind == 0:
            self.put(x, y, rand())
        elif kind == 1:
            px = x + (rand() * s["a"] >> 8)
            py = y + (rand() * s["b"] >> 8)
            self.put(px, py, s["heat"])
        elif kind == 2:
            self.put(x, y, s["heat"])
            s["heat"] = (s["heat"] + s["d"]) & 255
        elif kind == 3:
            if s["heat"] > s["c"]:
                self.put(x, y, s["heat"])
            total = s["heat"] + s["d"]
            s["heat"] = rand() if total > 255 else total
        elif kind == 4:
            if self.room() and rand() < 128:
                a = rand()
                self.spawn(s, 32, x, y, heat="copy", a=a, b=rand(), c="copy", d="copy")
        elif kind == 5:
            if self.room() and rand() < 128:
                self.spawn(s, 33, x, y, heat="copy", a=(rand() & 127) - 63, b=129, d=2)
        elif kind == 6:
            if self.room() and rand() < 64:
                self.spawn(s, 34, x, y, heat="copy", a=(rand() & 127) - 63, b=0, c=50)
        elif kind == 7:
            if self.room() and rand() < 64:
                self.spawn(s, 34, x, y, heat="copy", a=(rand() & 63) + 63, b=227, c="copy")
        elif kind == 8:
            if self.room() and rand() < 64:
                self.spawn(s, 34, x, y, heat="copy", a=(rand() & 63) | 128, b=227, c="copy")
        elif kind in (9, 10):
            a = s["a"]
            if kind == 9 or (a + 64) & 255 < 128:
                self.put((x + (sin[a] * s["b"] >> 8)) & 255, y, min(sin[(a + 64) & 255] + s["heat"], 255))
            s["a"] = (a + s["d"]) & 255
        elif kind == 11:
            a, b = s["a"], s["b"]
            px = (x + (sin[a] * s["heat"] >> 8)) & 255
            py = (y + (sin[b] * s["heat"] >> 8)) & 255
            self.put(px, py, bright[(a + 64) & 255])
            s["a"], s["b"] = (a + s["c"]) & 255, (b + s["d"]) & 255
        elif kind == 12:
            a = s["a"]
            self.put(x, (y + (sin[a] * s["b"] >> 8)) & 255, min(sin[(a + 64) & 255] + s["heat"], 255))
            s["a"] = (a + s["d"]) & 255
        elif kind in (13, 14):
            if self.room() and rand() < 64:
                self.spawn(s, 33 if kind == 13 else 42, x, y, heat="copy", a="copy", b="copy", d="copy")
        elif kind == 15:
            if self.room():
                px, py = self.scattered(s)
                self.spawn(s, 39, px, py, heat="copy", a=0, b=s["a"], c=s["b"], d="copy")
                s["a"] = (s["a"] + s["c"]) & 255
            self.jitter(s)
        elif kind == 16:
            if rand() < 20 and self.room():
                px, py = self.scattered(s)
                a = rand()
                self.spawn(s, 38, px, py, heat="copy", a=a, b=rand(), c="copy")
            self.jitter_odd(s)
        elif kind == 17:
            if self.room() and rand() < 128:
                px, py = self.spread(s, s["c"])
                self.spawn(s, 35, px, py, a=rand() - 127, b=129, c=255)
        elif kind in (18, 19):
            if self.room():
                px, py = self.scattered(s)
                if kind == 18:
                    self.spawn(s, 35, px, py, a=rand() - 127, b=129, c=255)
                else:
                    self.spawn(s, 36, px, py, a=(rand() & 31) - 15, b=129, c=0)
            self.jitter_odd(s)
        elif kind == 20:
            if self.room():
                px, py = self.scattered(s)
                self.spawn(s, 37, px, py, a="copy", b="copy", c=s["d"])
            self.jitter(s)
        elif kind == 21:
            if self.room():
                px, py = self.spread(s, s["c"])
                self.spawn(s, 37, px, py, a="copy", b="copy", c=s["d"])
        elif kind == 22:
            self.put(x, y, s["b"])
        elif kind in (23, 24):
            if s["heat"] != 0:
                if s["c"] != 0:
                    s["c"] -= 1
                    end = s["heat"] if kind == 23 else s["heat"] >> 3
                    self.lightning(x, y, s["a"], s["b"], s["heat"], end)
                elif rand() >= s["d"]:
                    s["c"] = (rand() + 1) & 5
        elif kind == 25:
            if rand() >= s["d"]:
                r, c = rand(), s["c"]
                dx = (sin[r] * c >> 8) - (c >> 1)
                dy = (sin[(r + 64) & 255] * c >> 8) - (c >> 1)
                self.lightning(x, y, code(dx) if dx else 1, code(dy) if dy else 1, s["heat"], s["heat"] >> 2)
        elif kind == 26:
            if self.room():
                self.spawn(s, 39, x, y, heat="copy", a=0, b=s["a"], c=s["b"], d="copy")
            s["a"] = (s["a"] + s["c"]) & 255
        elif kind == 27:
            if rand() < 20 and self.room():
                px, py = self.scattered(s)
                a = rand()
                self.spawn(s, 43, px, py, heat="copy", a=a, c="copy", d=rand())
            self.jitter_odd(s)
        elif kind == 28:
            if self.room():
                self.spawn(s, 40, x, y, heat="copy", a="copy", b="copy", c="copy", d=2)
            s["a"] = (s["a"] + s["d"]) & 255
        elif kind == 29:
            a = s["a"]
            self.put((x + (sin[a] * s["heat"] >> 8)) & 255, y, bright[(a + 64) & 255])
            s["a"] = (a + s["c"]) & 255
        elif kind == 30:
            b = s["b"]
            self.put(x, (y + (sin[b] * s["heat"] >> 8)) & 255, bright[(b + 64) & 255])
            s["b"] = (b + s["d"]) & 255
        elif kind >= 32:
            return self.act_temporary(s)
        return False

    def act_temporary(self, s):
        kind, sin, sin_s = s["type"], self.tables.sin, self.tables.sin_signed
        if kind in (32, 33, 41, 42):
            step = {32: 5, 33: s["d"], 41: s["c"], 42: s["d"]}[kind]
            s["heat"] = (s["heat"] - step) & 255
            gone = {32: s["heat"] >= 251, 33: s["heat"] <= s["d"], 41: s["heat"] >= 250, 42: s["heat"] <= 50}[kind]
            if gone:
                return True
            self.put(s["x"], s["y"], s["heat"])
            self.drift(s, signed(s["a"]), signed(s["b"]))
            if kind == 42 and self.frame_count & 1 and signed(s["b"]) < 124:
                s["b"] = (s["b"] + 3) & 255
        elif kind == 34:
            s["c"] = (s["c"] - 1) & 255
            if s["c"] == 0:
                return True
            self.put(s["x"], s["y"], s["heat"])
            self.drift(s, signed(s["a"]), signed(s["b"]))
            if signed(s["b"]) < 122:
                s["b"] = (s["b"] + 3) & 255
        elif kind in (35, 36, 37):
            s["c"] = (s["c"] + (-3 if kind == 35 else 4)) & 255
            if (s["c"] <= 190) if kind == 35 else (s["c"] >= 250):
                return True
            self.put(s["x"], s["y"], s["c"])
            if kind == 37:
                self.drift(s, signed(s["a"]), signed(s["b"]))
            else:
                self.rise_drift(s)
        elif kind in (38, 39, 40, 43):
            s["c"] = (s["c"] - 1) & 255
            if s["c"] == 255:
                return True
            self.put(s["x"], s["y"], s["heat"])
            if kind == 38:
                self.drift(s, signed(s["a"]), signed(s["b"]))
            elif kind == 39:
                b = s["b"]
                self.drift(s, sin_s[(b + 64) & 255], sin_s[b])
                value = (s["a"] + 256 * s["b"] + 16 * s["d"]) & 0xFFFF
                s["a"], s["b"] = value & 255, value >> 8
            elif kind == 40:
                a = s["a"]
                self.drift(s, sin_s[(a + 64) & 255], signed(s["b"]))
                s["a"] = (a + s["d"]) & 255
            else:
                s["a"] = (s["a"] + 7) & 255
                w = s["a"] & 127
                if w > 63:
                    w = 127 - w
                angle = (w + s["d"]) & 255
                self.drift(s, sin[angle] - 127, sin[(angle + 64) & 255] - 127)
        return False

    def lightning(self, x, y, cx, cy, h0, h1):
        if (cy & 1 and 2 * cy >= cx) or (cx & 1 and 2 * cy < cx):
            x, y = (x + decode(cx)) & 255, (y + decode(cy)) & 255
            h0, h1 = h1, h0
            cx, cy = cx ^ 1, cy ^ 1
        n = max(cx, cy) | 1
        buffer = [self.rand() for _ in range(n)]
        total = sum(buffer)
        h = h0 << 23
        dh = cdiv((h1 - h0) << 23, n)
        if cx >= cy:
            step = cdiv(decode(cy) * 64 - total, n)
            along, across, count, forward = x, y * 64, cx, cx & 1 == 0
        else:
            step = cdiv(decode(cx) * 64 - total, n)
            along, across, count, forward = y, x * 64, cy, cy & 1 == 0
        for i in range(count):
            h += dh
            across += step + buffer[i]
            if cx >= cy:
                self.put(along, across >> 6, h >> 23)
            else:
                self.put(across >> 6, along, h >> 23)
            along += 1 if forward else -1

    # The pen.

    def spark(self, x, y):
        if x < 0 or y < 0 or x >= self.usize or y >= self.vsize or self.count >= self.SparksLimit:
            return
        s = self.sparks[self.count]
        self.count += 1
        kind = self.SparkType
        s.update(type=kind, x=x, y=y, heat=self.PenHeat)
        if kind == 1:
            s.update(a=self.PenSize, b=self.PenSize2)
        elif kind == 2:
            s["heat"] = (self.draw_phase + self.place_phase) & 255
            self.place_phase = (self.place_phase + self.PenPhase) & 255
            s["d"] = self.PenRate
        elif kind == 3:
            s.update(heat=self.rand(), d=self.PenRate, c=255 - self.PenHeat)
        elif kind in (7, 8, 16, 27):
            s["c"] = self.PenSize
        elif kind in (9, 10):
            self.swinging(s, x)
        elif kind == 11:
            s.update(heat=self.PenSize, a=self.PenPhase, b=self.PenRate)
            s.update(c=(self.PenDriftX - 128) & 255, d=(self.PenDriftY - 128) & 255)
            if s["c"] == 0:
                s["type"] = 30
            if s["d"] == 0:
                s["type"] = 29
        elif kind == 12:
            a = (self.frame_count * self.PenRate + self.PenPhase) & 255
            s.update(a=a, b=self.PenSize, d=(self.PenDriftX - 128) & 255)
        elif kind in (13, 14):
            s.update(a=(self.PenDriftX + 128) & 255, b=(127 - self.PenDriftY) & 255, d=255 // (self.PenSize + 1))
        elif kind == 15:
            s.update(a=128, b=self.PenSize, c=128, d=255 - self.PenArea)
        elif kind == 17:
            s["c"] = self.PenArea
        elif kind in (20, 21):
            if kind == 21:
                s["c"] = self.PenArea
            s.update(a=(self.PenDriftX + 128) & 255, b=(127 - self.PenDriftY) & 255, d=255 - self.PenSize)
        elif kind == 22:
            s["a"] = self.PenHeat
            self.has_hold_sparks = 1
        elif kind in (23, 24):
            self.line_point(s, x, y)
        elif kind == 25:
            s.update(c=max(self.PenSize, 8), d=96)
        elif kind == 26:
            s.update(a=self.PenPhase, b=self.PenSize, c=self.PenRate, d=255 - self.PenArea)
        elif kind == 28:
            s.update(a=self.PenPhase, b=128, c=128, d=self.PenRate)

    def swinging(self, s, x):
        d, size = (self.PenDriftX - 128) & 255, self.PenSize
        if self.PenCopies > 0 and self.press_x != 0:
            t = self.PenSize + 2 * self.press_x - 2 * x
            if t >= 0:
                size = t
            else:
                size = -t
                s["x"] = (x - size) & 255
                d = (256 - d) & 255
        s.update(a=(self.frame_count * self.PenRate + self.PenPhase) & 255, b=size & 255, d=d)
        phases = {2: (128,), 3: (85, 170), 4: (64, 128, 192)}.get(self.PenCopies, ())
        if phases and self.count + len(phases) <= self.SparksLimit:
            for phase in phases:
                self.spawn(s, s["type"], s["x"], s["y"], heat="copy", a=(s["a"] + phase) & 255, b="copy", d="copy")

    def line_point(self, s, x, y):
        for found in reversed(self.sparks[: self.count - 1]):
            if found["type"] == s["type"] and found["d"] == 0:
                self.count -= 1
                a, b = code(x - Pointer.start_x), code(y - Pointer.start_y)
                found.update(x=Pointer.start_x, y=Pointer.start_y, a=a, b=b)
                found["heat"] = 0 if a == 0 and b == 0 else self.PenHeat | 3
                return
        Pointer.start_x, Pointer.start_y = x, y
        s.update(d=0, heat=0)

    def finish_line(self):
        for s in reversed(self.sparks[: self.count]):
            if s["type"] in (23, 24) and s["d"] == 0:
                s["d"] = self.PenRate or 1
                return

    def paint(self, x, y, buttons):
        left, right = buttons & 1, buttons & 2
        moved = (x, y) != (Pointer.x, Pointer.y)
        if left and not Pointer.left:
            self.press_x, self.press_y = x & 255, y & 255
            self.spark(x, y)
        elif not left and Pointer.left:
            self.press_x = self.press_y = 0
            self.finish_line()
        elif left and moved:
            if self.SparkType <= 3:
                for px, py in line(Pointer.x, Pointer.y, x, y):
                    self.spark(px, py)
            else:
                self.spark(x, y)
        elif left or moved:
            self.finish_line()
        if right and (moved or right != Pointer.right):
            i = 0
            while i < self.count:
                s = self.sparks[i]
                if abs(x - s["x"]) + abs(y - s["y"]) <= 12:
                    self.remove(i)
                i += 1
        Pointer.x, Pointer.y, Pointer.left, Pointer.right = x, y, left, right


def line(x0, y0, x1, y1):
    """The points from (x0, y0) towards (x1, y1), the end left out: the longer axis steps by one,
    the shorter one when the error term is not negative."""
    dx, dy = abs(x1 - x0), abs(y1 - y0)
    sx, sy = (1 if x1 >= x0 else -1), (1 if y1 >= y0 else -1)
    points = []
    if dx >= dy:
        error = 2 * dy - dx
        for _ in range(dx):
            points.append((x0, y0))
            if error >= 0:
                y0 += sy
                error -= 2 * dx
            error += 2 * dy
            x0 += sx
    else:
        error = 2 * dx - dy
        for _ in range(dy):
            points.append((x0, y0))
            if error >= 0:
                x0 += sx
                error -= 2 * dy
            error += 2 * dx
            y0 += sy
    return points


def main():
    size, seed = int(sys.argv[1]), int(sys.argv[2])
    run(Fire(size, seed), sys.argv[3:])


if __name__ == "__main__":
    main()
