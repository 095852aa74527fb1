#!/usr/bin/env python3
"""Recomputes an ice texture's frames in float32 from the description of its glass and drift.

  ice_oracle.py SIZE GLASS_MUL SOURCE_MUL MOVE_MODE DRIFT_X DRIFT_Y FREQUENCY AMPLITUDE RUNS

The glass and the source are square pictures of SIZE texels whose byte i is
(i * MUL + i // SIZE) mod 256. RUNS is a comma-separated list of FLAGS:FRAMES runs made one after
the other (FLAGS the ice flags during the run, FRAMES frames at one 120th of a second each);
the texture starts with a refresh pending, as after a load that brought its glass. Prints one
line per frame: the frame's texels in hex."""
import math
import sys

import numpy as np

F = np.float32
STEP = F(0.008333333767950535)


def round_away(x):
    """To the nearest integer, halves away from zero."""
    return int(math.floor(abs(float(x)) + 0.5)) * (1 if float(x) >= 0 else -1)


def picture(size, mul):
    i = np.arange(size * size, dtype=np.int64)
    return ((i * mul + i // size) % 256).astype(np.uint8).reshape(size, size)


class Ice:
    def __init__(self, size, glass, source, mode, drift_x, drift_y, frequency, amplitude):
        self.size, self.glass, self.source, self.mode = size, glass, source, mode
        self.speed_x, self.speed_y = drift_x - 128, drift_y - 128
        self.frequency, self.amplitude = frequency, amplitude
        self.move_time = F(0)
        self.drift_x = F(0)
        self.drift_y = F(0)
        self.last = None
        self.texels = np.zeros((size, size), dtype=np.uint8)

    def swing(self, angle, scale=1.0):
        return F(round_away(F(angle * (self.amplitude + 1) * scale)))

    def move(self):
        t = F(F(STEP * F(120)) + self.move_time)
        self.move_time = t
        self.drift_x = F(self.drift_x - F(F(self.speed_x) * F(STEP + STEP)))
        self.drift_y = F(F(F(self.speed_y) * F(STEP + STEP)) + self.drift_y)
        k = float(F(F(F(self.frequency + 1) * t) * F(0.0012000000569969416)))
        k2 = float(F(F(F(self.frequency + 1) * t) * F(0.0010999999940395355)))
        x, y = self.drift_x, self.drift_y
        if self.mode in (1, 2, 3):
            x = F(x + self.swing(math.sin(k), 0.5 if self.mode == 3 else 1.0))
        if self.mode == 1:
            y = F(y + self.swing(math.cos(k)))
        elif self.mode == 2:
            y = F(y + self.swing(math.cos(k2)))
        elif self.mode == 4:
            y = F(y + self.swing(math.cos(k), 0.5))
        return x, y

    def frame(self, glass_moves):
        x, y = self.move()
        u, v = round_away(x), round_away(y)
        if (u, v) == self.last:
            return
        self.last = (u, v)
        m = self.size - 1
        cols = np.arange(self.size)
        for row in range(self.size):
            if glass_moves:
                g = self.glass[((v & m) + row) & m].astype(np.int64)
                self.texels[row] = self.source[row][(cols + g[((u & m) + cols) & m]) & m]
            else:
                s = self.source[((v & m) + row) & m]
                self.texels[row] = s[(cols + self.glass[row].astype(np.int64) + (u & m)) & m]


def main():
    size, glass_mul, source_mul, mode, drift_x, drift_y, frequency, amplitude = map(int, sys.argv[1:9])
    ice = Ice(size, picture(size, glass_mul), picture(size, source_mul), mode, drift_x, drift_y, frequency,
              amplitude)
    for run in sys.argv[9].split(","):
        flags, frames = map(int, run.split(":"))
        for _ in range(frames):
            ice.frame(flags & 1)
            print(ice.texels.tobytes().hex())


if __name__ == "__main__":
    main()
