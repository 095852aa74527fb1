#!/usr/bin/env python3
"""Recomputes the cuts of polygons by planes in single precision, from the description alone.

Each line of the cases file holds a polygon (its vertex count, then x y z of each vertex), the
plane (x y z w) and the engine's side: 0 coplanar, 1 in front, 2 behind, 3 spanning; a spanning
line goes on with the front part and the back part, each written as the polygon is.

A vertex's distance is x*px + y*py + z*pz - w, each step rounded to single precision. It lies
in front when the distance is at least 0, and counts as beyond the plane when the distance is
above 0.25 or below -0.25: vertices beyond on both sides span, on one side give that side,
none (or no vertices) give coplanar. The parts are built walking the edges from the last vertex:
a vertex on the side of the one before joins its side's part; across a change of sides the
crossing prev + (v - prev) * t, t = (w - prev.n) / (n.(v - prev)), joins both parts first.
A part that would need more than 16 vertices has none. Every number must match exactly.
Exits with 1 and lists the disagreements when any case fails.
"""
import sys

import numpy as np

F = np.float32
THRESHOLD = F(0.25)
MAX_VERTICES = 16


def dot(a, b):
    return F(F(F(a[0] * b[0]) + F(a[1] * b[1])) + F(a[2] * b[2]))


def split(vertices, plane):
    normal = plane[:3]
    distances = [F(dot(v, normal) - plane[3]) for v in vertices]
    has_front = any(d > THRESHOLD for d in distances)
    has_back = any(d < -THRESHOLD for d in distances)
    if not vertices or not (has_front or has_back):
        return 0, None, None
    if not (has_front and has_back):
        return (1 if has_front else 2), None, None
    front_side = [d >= 0 for d in distances]
    parts = {True: [], False: []}
    prev = len(vertices) - 1
    for i, v in enumerate(vertices):
        if front_side[i] != front_side[prev]:
            p = vertices[prev]
            edge = [F(v[k] - p[k]) for k in range(3)]
            t = F(F(plane[3] - dot(p, normal)) / dot(normal, edge))
            cross = [F(p[k] + F(edge[k] * t)) for k in range(3)]
            parts[True].append(cross)
            parts[False].append(cross)
        parts[front_side[i]].append(v)
        prev = i
    front, back = (part if len(part) <= MAX_VERTICES else [] for part in (parts[True], parts[False]))
    return 3, front, back


def read_poly(numbers, at):
    count = int(numbers[at])
    vertices = [[F(numbers[at + 1 + 3 * i + k]) for k in range(3)] for i in range(count)]
    return vertices, at + 1 + 3 * count


def main(path):
    failures = []
    with open(path) as cases:
        for line_number, line in enumerate(cases, 1):
            numbers = line.split()
            vertices, at = read_poly(numbers, 0)
            plane = [F(x) for x in numbers[at:at + 4]]
            side = int(numbers[at + 4])
            expected_side, front, back = split(vertices, plane)
            if side != expected_side:
                failures.append(f"line {line_number}: side {side}, expected {expected_side}")
                continue
            if side != 3:
                continue
            got_front, at = read_poly(numbers, at + 5)
            got_back, at = read_poly(numbers, at)
            for name, got, want in (("front", got_front, front), ("back", got_back, back)):
                if got != want:
                    failures.append(f"line {line_number}: {name} part {got}, expected {want}")
    for failure in failures[:20]:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
