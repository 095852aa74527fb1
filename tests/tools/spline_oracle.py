#!/usr/bin/env python3
"""Recomputes in float32 where a cinematic path stands at given times, from its description.

  spline_oracle.py PATH_FILE

PATH_FILE holds one line per point and one per time, in any order:

  point X Y Z TX TY TZ DURATION PAUSE SPEED AVESPEED LENGTH EXTRA INTERPOLATION NEXT
  time T

Numbers are decimal or, written 0x........, the bits of a float32; NEXT is the index of the next
point (in the order of the point lines) or -1. The path begins at point 0. For every time line,
in order, it prints "SEGMENT ALPHA X Y Z FINISHED": the segment's point index, then the float32
bits of alpha and of the position in hex, and 1 when the walk passed the first point again or
the time lies beyond the path's end.

The model follows the description of the evaluator: the segment search takes each point's
duration off the time; the fraction after the pause is linear (AVESPEED 0 or equal to SPEED, or
LENGTH 0 or below) or speed-eased, where the distance is the float32 product
(V1 - V0) * Va * s * s halved, divided by the length and added to V0 * s in double precision
before it is rounded to float32; the curve is a straight line (INTERPOLATION 1) or the cubic
Hermite curve, each term in float32. A walk that goes once round a loop without lowering the
time stops there with alpha 0. Focus modes do not enter: the path's own points are modelled.
"""
import struct
import sys

import numpy as np

F = np.float32


def number(text):
    if text.startswith("0x"):
        return F(struct.unpack("<f", struct.pack("<I", int(text, 16)))[0])
    return F(float(text))


def bits(value):
    return "%08x" % struct.unpack("<I", struct.pack("<f", float(F(value))))[0]


class Point:
    def __init__(self, fields):
        values = [number(f) for f in fields[:13]]
        self.location = np.array(values[0:3], dtype=F)
        self.tangent = np.array(values[3:6], dtype=F)
        (self.duration, self.pause, self.speed, self.ave_speed, self.length, self.extra,
         self.interpolation) = values[6:13]
        self.next = int(fields[13])


def find_segment(points, t):
    """The segment's index, the time left, whether it finished, whether the walk stalled."""
    q = 0
    x = F(t - points[0].duration)
    if points[0].next < 0:
        return q, x, True, False
    finished = False
    kept, kept_x, steps = None, F(0), 0
    while x > 0 and points[q].next >= 0:
        steps += 1
        if steps & (steps - 1) == 0:
            kept, kept_x = q, x
        q = points[q].next
        x = F(x - points[q].duration)
        if q == 0:
            finished = True
        if q == kept:
            if not x < kept_x:
                return q, x, True, True
            kept_x = x
    return q, x, finished, False


def eased_alpha(point, following, s):
    product = F(F(F(F(following.speed - point.speed) * point.ave_speed) * s) * s)
    distance = F(float(product) * 0.5 / float(point.length) + float(F(point.speed * s)))
    stretch = F(F(F(distance / point.length) * point.extra) + s)
    return F(F(F(s / stretch) * distance) / point.length)


def segment_alpha(points, q, x):
    point = points[q]
    moving = F(point.duration - point.pause)
    s = F(x + moving)
    if s <= 0:
        return F(0), False
    if point.next < 0:
        return F(0), True
    linear = point.ave_speed == 0 or point.ave_speed == point.speed or not point.length > 0
    alpha = F(s / moving) if linear else eased_alpha(point, points[point.next], s)
    return F(min(max(alpha, F(0)), F(1))) if not np.isnan(alpha) else F(1), False


def curve_point(points, q, a):
    point = points[q]
    following = points[point.next] if point.next >= 0 else point
    p0, t0, p1, t1 = point.location, point.tangent, following.location, following.tangent
    if point.interpolation == 1:
        return (p0 + (p1 - p0) * a).astype(F)
    a2 = F(a * a)
    a3 = F(a2 * a)
    h00 = F(F(F(F(2) * a3) - F(F(3) * a2)) + F(1))
    h10 = F(F(a3 - F(F(2) * a2)) + a)
    h01 = F(F(F(3) * a2) - F(F(2) * a3))
    h11 = F(a3 - a2)
    return ((p0 * h00 + t0 * h10) + p1 * h01) + t1 * h11


def evaluate(points, t):
    q, x, finished, stalled = find_segment(points, t)
    alpha = F(0)
    if not stalled:
        alpha, ended = segment_alpha(points, q, x)
        finished = finished or ended
    return q, alpha, curve_point(points, q, alpha), finished


def main():
    points, times = [], []
    with open(sys.argv[1]) as described:
        for line in described:
            fields = line.split()
            if fields and fields[0] == "point":
                points.append(Point(fields[1:]))
            elif fields and fields[0] == "time":
                times.append(number(fields[1]))
    with np.errstate(all="ignore"):
        for t in times:
            q, alpha, position, finished = evaluate(points, t)
            print(q, bits(alpha), " ".join(bits(c) for c in position), int(finished))


if __name__ == "__main__":
    main()
