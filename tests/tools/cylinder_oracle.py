#!/usr/bin/env python3
"""Checks the engine's line checks of an upright collision cylinder by brute force.

Each line of the cases file holds a cylinder (centre X Y Z, radius, half-height), the X and Z
half-sizes of the box swept along the segment (its Y equals its X), the segment's start and
end, and the engine's answer: 1 for a hit or 0, the hit's time and its normal.

The segment is sampled at 20001 points against the cylinder grown by the box. Expected: a
segment that starts inside hits at time 0 only when it moves inwards (the start's horizontal
offset dotted with the move below -0.1), with the horizontal normal of the start; any other
segment hits where it first enters, at that time less 0.001 (never below 0), with the normal
of the cap or of the wall it crosses. Cases within the tolerance bands are skipped: a start
within 0.05 units of the surface, a segment that never gets 0.05 units deep or passes within
0.05 units outside, a move that is nearly tangent at the start, and the normal of an entry at
the rim. Exits with 1 and lists the disagreements when any case fails.
"""
import sys

import numpy as np

SAMPLES = 20001
BAND = 0.05
TIME_TOLERANCE = 2e-4
NORMAL_TOLERANCE = 0.02


CHUNK = 100


class Sampled:
    """One chunk of segments sampled against their grown cylinders, row by row."""

    def __init__(self, rows, t):
        ox, oy, oz, radius, height, ex, ez, sx, sy, sz, fx, fy, fz = (rows[:, i:i + 1] for i in range(13))
        self.px = sx + (fx - sx) * t - ox
        self.py = sy + (fy - sy) * t - oy
        self.pz = sz + (fz - sz) * t - oz
        self.radial = (radius + ex) - np.hypot(self.px, self.py)
        self.vertical = (height + ez) - np.abs(self.pz)
        self.depth = np.minimum(self.radial, self.vertical)


def check(row, s, i, t):
    """None when the engine's answer fits, 'skip' inside a band, else the disagreement."""
    sx, sy, sz, fx, fy, fz, hit, time, nx, ny, nz = row[7:]
    px, py, pz = s.px[i], s.py[i], s.pz[i]
    radial, vertical, depth = s.radial[i], s.vertical[i], s.depth[i]
    normal = np.array([nx, ny, nz])
    if abs(depth[0]) < BAND:
        return "skip"
    if depth[0] > 0:
        inwards = px[0] * (fx - sx) + py[0] * (fy - sy)
        if abs(inwards + 0.1) < 1e-5 * np.hypot(px[0], py[0]) * np.hypot(fx - sx, fy - sy) + 0.01:
            return "skip"
        if inwards >= -0.1:
            return None if hit == 0 else "starts inside moving out, yet hit"
        if hit != 1 or time != 0.0:
            return "starts inside moving in: expected a hit at 0, got hit=%d time=%g" % (hit, time)
        expected = np.array([px[0], py[0], 0.0]) / np.hypot(px[0], py[0])
        if np.abs(normal - expected).max() > NORMAL_TOLERANCE:
            return "starts inside: normal %s, expected %s" % (normal, expected)
        return None
    deepest = depth.max()
    if abs(deepest) < BAND:
        return "skip"
    if deepest < 0:
        return None if hit == 0 else "never enters, yet hit at %g" % time
    entry = int(np.argmax(depth > 0))
    expected_time = max(0.0, t[entry] - 0.001)
    if hit != 1 or abs(time - expected_time) > TIME_TOLERANCE:
        return "enters at %g: expected time %g, got hit=%d time=%g" % (t[entry], expected_time, hit, time)
    before = entry - 1
    through_wall = radial[before] <= 0 < vertical[before]
    through_cap = vertical[before] <= 0 < radial[before]
    if through_wall and vertical[entry] > BAND:
        expected = np.array([px[entry], py[entry], 0.0]) / np.hypot(px[entry], py[entry])
    elif through_cap and radial[entry] > BAND:
        expected = np.array([0.0, 0.0, np.sign(pz[entry])])
    else:
        return None
    if np.abs(normal - expected).max() > NORMAL_TOLERANCE:
        return "enters at %g: normal %s, expected %s" % (t[entry], normal, expected)
    return None


def main(path):
    rows = np.loadtxt(path, ndmin=2)
    t = np.linspace(0.0, 1.0, SAMPLES)
    failures = []
    skipped = 0
    for first in range(0, len(rows), CHUNK):
        chunk = rows[first:first + CHUNK]
        sampled = Sampled(chunk, t)
        for i, row in enumerate(chunk):
            verdict = check(row, sampled, i, t)
            if verdict == "skip":
                skipped += 1
            elif verdict:
                failures.append("case %d: %s" % (first + i + 1, verdict))
    checked = len(rows) - skipped
    print("%d cases checked, %d within the tolerance bands" % (checked, skipped))
    if skipped > len(rows) // 10:
        failures.append("too many cases within the bands to judge the checks")
    for failure in failures[:20]:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: cylinder_oracle.py <cases file>")
    sys.exit(main(sys.argv[1]))
