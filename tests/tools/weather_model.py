#!/usr/bin/env python3
"""Recomputes in float32 the drops of a weather actor under one roof cylinder, from its figures.

  weather_model.py RUN_FILE

RUN_FILE holds, in any order:

  figure NAME VALUE      the weather's figures (Intensity, SpawnRange, DropHeight, DropHeightRange,
                         FallSpeed, FallRateVariance, Size, SizeVariance, RoofX, RoofY, RoofZ,
                         RoofRadius, RoofHeight; others are ignored)
  at X Y Z               the actor's place at set-up
  seed S                 the random seed of set-up; tick i is drawn from seed S + i
  tick DT                the seconds of each tick, in order

Numbers are decimal or, written 0x........, the bits of a float32. It prints "setup N L1 .. L10":
the drops set-up made and the float32 bits (hex) of the lives of the first ten, then for every
tick "tick I N": the drops in use after the tick's emission and before its fall.

The weather has no wind, no lateral speed and a roof already found in range, so that each drop
falls straight down: its life is the fall to the actor's height, shortened to the fall onto the
roof's top when it starts over the roof. The random generator is the engine's linear
congruential one (seed * 214013 + 2531011, 15 bits from bit 16), a float draw that value over
32767. Per drop: three draws for its place, one for its size, one for its extra speed, one whole
draw for its roll; set-up draws one more to start it part way down; each tick draws once for
the wind before its drops. The weather mode takes each tick's seconds off every live drop and
gives back those whose life reaches 0 or below.
"""
import struct
import sys

import numpy as np

F = np.float32
INSTANT_LIFE = F(0.0001)


def number(text):
    if text.startswith("0x"):
        return F(struct.unpack("<f", struct.pack("<I", int(text, 16)))[0])
    return F(float(text))


def bits(value):
    return struct.unpack("<I", struct.pack("<f", F(value)))[0]


class Random:
    def __init__(self, seed):
        self.seed = seed & 0xFFFFFFFF

    def whole(self):
        self.seed = (self.seed * 214013 + 2531011) & 0xFFFFFFFF
        return (self.seed >> 16) & 0x7FFF

    def unit(self):
        return F(F(self.whole()) / F(32767.0))


def drops_in(seconds, intensity):
    gap = F(F(1.0) / F(intensity * F(2000.0)))
    count = F(F(seconds) / gap)
    return int(count) if count >= 1.0 else 0


def fall_life(height, speed):
    with np.errstate(divide="ignore", invalid="ignore"):
        life = F(F(-height) / speed)
    return life if np.isfinite(life) else INSTANT_LIFE


def emit_drop(fig, at, rand):
    spawn = fig["SpawnRange"]
    half = F(spawn * F(0.5))
    x = F(F(F(rand.unit() * spawn) - half) + at[0])
    y = F(F(F(rand.unit() * spawn) - half) + at[1])
    z = F(F(F(rand.unit() * fig["DropHeightRange"]) + fig["DropHeight"]) + at[2])
    rand.unit()  # its size
    speed = F(fig["FallSpeed"] + F(rand.unit() * fig["FallRateVariance"]))
    life = fall_life(F(z - at[2]), speed)
    if life < 0:
        life = INSTANT_LIFE
    dx = F(x - fig["RoofX"])
    dy = F(y - fig["RoofY"])
    across = np.sqrt(F(F(dx * dx) + F(dy * dy)), dtype=F)
    top = F(fig["RoofZ"] + fig["RoofHeight"])
    if across < fig["RoofRadius"]:
        if z >= top:
            landing = fall_life(F(z - top), speed)
            if landing < life:
                life = landing
        else:
            life = INSTANT_LIFE
    rand.whole()  # its roll
    return life


def main():
    fig, at, seed, ticks = {}, None, 0, []
    with open(sys.argv[1]) as run:
        for line in run:
            words = line.split()
            if not words:
                continue
            if words[0] == "figure":
                fig[words[1]] = number(words[2])
            elif words[0] == "at":
                at = [number(w) for w in words[1:4]]
            elif words[0] == "seed":
                seed = int(words[1])
            elif words[0] == "tick":
                ticks.append(number(words[1]))
    rand = Random(seed)
    lives = []
    for _ in range(drops_in(F(1.0), fig["Intensity"])):
        life = emit_drop(fig, at, rand)
        gone = F(F(rand.unit() * life) - F(0.001))
        if gone > 0:
            life = F(life - gone)
        lives.append(life)
    print("setup %d %s" % (len(lives), " ".join("%08x" % bits(l) for l in lives[:10])))
    for i, dt in enumerate(ticks, 1):
        rand = Random(seed + i)
        rand.unit()  # the wind's chance
        if fig["Intensity"] > F(0.01):
            lives += [emit_drop(fig, at, rand) for _ in range(drops_in(dt, fig["Intensity"]))]
        print("tick %d %d" % (i, len(lives)))
        kept = []
        for life in lives:
            if life <= 0:
                kept.append(life)
                continue
            life = F(life - dt)
            if life > 0:
                kept.append(life)
        lives = kept


if __name__ == "__main__":
    main()
