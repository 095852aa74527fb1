#!/usr/bin/env python3
"""Recomputes in float32 what the walking and falling modes compute, from their description.

  walk_oracle.py brake-pawn SPEED DELTA FB TICKS     the engine pawn's stepped braking
  walk_oracle.py brake-player SPEED DELTA FB TICKS   the game player's one-step braking
  walk_oracle.py fall Z VZ GZ DELTA                  a free fall from Z along Z, slices and apex cut

Each prints float32 values in repr form: braking the speed after each tick, the fall the Z and
the Z velocity after the call."""
import sys

import numpy as np

F = np.float32


def brake_pawn(speed, delta, fb):
    v0 = F(speed)
    v = v0
    total = F(0)
    rest = F(delta)

    def step(v, total, time):
        v = F(v - F(F(F(v * F(2)) * time) * fb))
        if F(v * v0) > 0:
            total = F(total + F(F(v * time) / F(delta)))
        return v, total

    while float(rest) > 0.03:
        v, total = step(v, total, F(0.03))
        rest = F(rest - F(0.03))
    v, total = step(v, total, rest)
    if F(total * v0) < 0 or F(total * total) < F(100):
        return F(0)
    return total


def brake_player(speed, delta, fb):
    v0 = F(speed)
    v = F(v0 - F(F(F(v0 * F(2)) * F(delta)) * F(fb)))
    if F(v * v0) < 0 or F(v * v) < F(5):
        return F(0)
    return v


def half_step(v0, g, t):
    return F(v0 + F(F(F(g) * F(0.5)) * t))


def fall(z, vz, gz, delta):
    """A fall with no walls: the Z reached and the Z velocity left."""
    z = F(z)
    v = F(vz)
    remaining = F(delta)
    split = False
    moves = 0
    while moves < 8:
        tick = remaining if float(remaining) <= 0.1 else min(F(0.1), F(remaining * F(0.5)))
        remaining = F(remaining - tick)
        v0 = v
        vh = half_step(v0, gz, tick)
        if not split and (vh > 0) != (v0 > 0) and abs(v0) > 5 and abs(vh) > 5:
            split = True
            f = F(abs(v0) / F(abs(v0) + abs(vh)))
            if float(F(f * tick)) > 0.015 and float(F(F(F(1) - f) * tick)) > 0.015:
                remaining = F(remaining + F(F(F(1) - f) * tick))
                tick = F(f * tick)
                vh = half_step(v0, gz, tick)
        else:
            split = False
        start = z
        z = F(z + F(vh * tick))
        moves += 1
        made = F(F(z - start) / tick)
        v = F(F(made * F(2)) - v0) if (v0 > made or v0 >= 0) else made
        if not remaining > 0:
            break
    return z, v


def main(argv):
    kind = argv[1]
    if kind in ("brake-pawn", "brake-player"):
        speed, delta, fb, ticks = F(argv[2]), F(argv[3]), F(argv[4]), int(argv[5])
        brake = brake_pawn if kind == "brake-pawn" else brake_player
        for _ in range(ticks):
            speed = brake(speed, delta, fb)
            print(repr(float(speed)))
    elif kind == "fall":
        z, v = fall(F(argv[2]), F(argv[3]), F(argv[4]), F(argv[5]))
        print(repr(float(z)))
        print(repr(float(v)))
    else:
        sys.exit("unknown kind " + kind)


if __name__ == "__main__":
    main(sys.argv)
