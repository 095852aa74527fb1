#!/usr/bin/env python3
"""A float32 model of a beam effect's section update, fed the engine's random sequence.

    beam_oracle.py SEED DT FIRST LAST LEADROLL OX OY OZ AX AY AZ PITCH YAW CR CG CB SX SY SZ
                   RANDOMFACTOR WAVELENGTH AMPLITUDE WAVEOFFSET WAVEVELOCITY

FIRST and LAST are the section range (already within 0..128), LEADROLL the roll of the first
section before the update, O the beam's origin, A the step between sections, C the colour
filter, S the section axis scale. Every section of the range is taken to be present. Prints
"offset BITS" for the new wave offset, then per section "INDEX" and the bits (hexadecimal) of
its location, its rotation as integers, its colour filter and its axis scale.
"""
import math
import sys

import numpy as np

f32 = np.float32


class EngineRandom:
    """The engine's linear congruential generator: 15 bits a draw."""

    def __init__(self, seed):
        self.seed = seed & 0xFFFFFFFF

    def rand(self):
        self.seed = (self.seed * 214013 + 2531011) & 0xFFFFFFFF
        signed = self.seed - (1 << 32) if self.seed & 0x80000000 else self.seed
        return (signed >> 16) & 0x7FFF

    def rand_float(self):
        return f32(self.rand()) / f32(32767.0)


def bits(value):
    return format(int(np.array([value], dtype=np.float32).view(np.uint32)[0]), "08x")


def main(args):
    seed, first, last, lead_roll = int(args[0]), int(args[2]), int(args[3]), int(args[4])
    dt = f32(args[1])
    origin, axis = [f32(v) for v in args[5:8]], [f32(v) for v in args[8:11]]
    pitch, yaw = int(args[11]), int(args[12])
    colour, scale = [f32(v) for v in args[13:16]], [f32(v) for v in args[16:19]]
    random_factor, wave_length, amplitude, offset, velocity = [f32(v) for v in args[19:24]]
    random = EngineRandom(seed)
    offset = f32(offset - f32(dt * velocity))
    print("offset", bits(offset))
    roll = 0
    if first < last:
        roll = math.trunc(float(f32(f32(lead_roll) + f32(dt * f32(25600.0)))))
    half = f32(amplitude * f32(0.5))
    for i in range(first, last):
        location = [f32(origin[k] + f32(axis[k] * f32(i))) for k in range(3)]
        r = f32(random.rand_float() * random_factor)
        phase = f32(f32(f32(f32(i) * wave_length) * f32(803.84)) + offset)
        wave = f32(f32(f32(1.0) + half) + f32(half * f32(math.sin(float(phase)))))
        y = f32(f32(r + scale[1]) * wave)
        z = f32(f32(r + scale[2]) * wave)
        fields = [bits(v) for v in location] + [str(pitch), str(yaw), str(roll)]
        fields += [bits(v) for v in colour] + [bits(scale[0]), bits(y), bits(z)]
        print(i, " ".join(fields))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
