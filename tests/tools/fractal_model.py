"""What the procedural texture models share: the program's random generator, the sine tables
and the stirred random table every procedural texture draws from, and the way a run is asked
for and printed.

A run is a list of words, each either NAME=VALUE (a property of the texture, set at once),
an operation OP:ARG:ARG... that the model understands, or frames:N (N frames, each printed as
one line of hex)."""
import math
import sys

import numpy as np


class Random:
    """The program's linear congruential generator."""

    def __init__(self, seed):
        self.seed = seed & 0xFFFFFFFF

    def next(self):
        self.seed = (self.seed * 214013 + 2531011) & 0xFFFFFFFF
        return (self.seed >> 16) & 0x7FFF


def sine_table():
    table = []
    for i in range(256):
        angle = np.float32(np.float32(np.float32(i) * np.float32(0.00390625)) * np.float32(6.2831855))
        sine = float(np.float32(math.sin(float(angle))))
        # round() rounds halves to even, as the table asks.
        table.append(round(sine * 127.5 + 127.44999694824219))
    return table


class Tables:
    """The shared tables built from a fresh seed, and the stirred random source."""

    def __init__(self, seed):
        self.sin = sine_table()
        self.sin_signed = [v - 128 for v in self.sin]
        self.bright = [min(v + 32, 255) for v in self.sin]
        generator = Random(seed)
        self.rand_tab = [generator.next() & 0xFF for _ in range(512)]
        self.position = 0

    def rand(self):
        source = (self.position - 128) & 0xFC
        self.position = (self.position + 4) & 0xFC
        for k in range(4):
            self.rand_tab[self.position + k] ^= self.rand_tab[source + k]
        return self.rand_tab[source]


def run(texture, words):
    """Applies the words of a run to the texture; prints each frame's texels."""
    for word in words:
        if "=" in word:
            name, value = word.split("=")
            setattr(texture, name, int(value))
            continue
        op, *args = word.split(":")
        if op == "frames":
            for _ in range(int(args[0])):
                texture.next_frame()
                sys.stdout.write(texture.texels.tobytes().hex() + "\n")
        else:
            getattr(texture, op)(*map(int, args))
