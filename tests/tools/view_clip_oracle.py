#!/usr/bin/env python3
"""Recomputes the view clip of polygons in single precision, from the description alone.

Each line of the cases file holds a frame, a polygon in world space and the clipped polygon
the renderer made of it:
  origin (3) x axis (3) y axis (3) z axis (3): the world-to-view frame
  slope left, right, top, bottom; projection distance; pixel centre x, y
  portal plane (4) and depth plane (4), each off when its w is 0
  n, then x y z of each world point
  m, then view x y z and pixel x y of each clipped point

A point goes into view space as (p - origin) dotted with each axis, each product and sum in
double from the float inputs, narrowed once. Its distances to the sides are z*slope + x (left),
z*slope - x (right), z*slope + y (top), z*slope - y (bottom), each step in single precision;
"outside" is the sign bit, so -0.0 is outside. When every point is outside one side nothing
is left. Otherwise the polygon is clipped against each side that some point is outside of,
in that order, then against the portal plane and the depth plane (distance p.n - w) when
their w is not 0 and some point has a distance below 0. A clip walks the edges from the last
point round, keeps the edge's start when its sign bit is clear and adds a point where the
sign bits of the two ends differ: t = dA / (dA - dB), A + (B - A) * t, projected with
scale = distance / z, pixel = scale * coordinate + centre. An empty clip leaves nothing.
Clipped points must agree within 1e-5 (relative to the value when it is above 1).
Exits with 1 and lists the disagreements when any case fails.
"""
import sys

import numpy as np

F = np.float32
D = np.float64
TOLERANCE = 1e-5


def to_view(point, frame):
    origin, axes = frame["origin"], frame["axes"]
    d = [F(point[k] - origin[k]) for k in range(3)]
    return [F(D(d[0]) * D(axis[0]) + D(d[1]) * D(axis[1]) + D(d[2]) * D(axis[2])) for axis in axes]


def side_distances(view, slopes):
    x, y, z = view
    left, right, top, bottom = slopes
    return [F(F(z * left) + x), F(F(z * right) - x), F(F(z * top) + y), F(F(z * bottom) - y)]


def plane_distance(view, plane):
    return F(F(F(F(view[0] * plane[0]) + F(view[1] * plane[1])) + F(view[2] * plane[2])) - plane[3])


def project(view, frame):
    scale = F(frame["distance"] / view[2])
    return [F(F(scale * view[0]) + frame["centre"][0]), F(F(scale * view[1]) + frame["centre"][1])]


def clip(points, distances, frame):
    out = []
    count = len(points)
    for i in range(count):
        prev = (i - 1) % count
        a, b = points[prev], points[i]
        da, db = distances[prev], distances[i]
        if not np.signbit(da):
            out.append(a)
        if np.signbit(da) != np.signbit(db):
            t = F(da / F(da - db))
            view = [F(a["view"][k] + F(F(b["view"][k] - a["view"][k]) * t)) for k in range(3)]
            out.append({"view": view, "pixel": project(view, frame)})
    return out


def clip_polygon(world, frame):
    points = []
    for p in world:
        view = to_view(p, frame)
        points.append({"view": view, "pixel": project(view, frame), "sides": side_distances(view, frame["slopes"])})
    outside = [[np.signbit(p["sides"][k]) for p in points] for k in range(4)]
    if any(all(side) for side in outside):
        return []
    for k in range(4):
        if any(outside[k]):
            points = clip(points, [side_distances(p["view"], frame["slopes"])[k] for p in points], frame)
            if not points:
                return []
    for plane in (frame["portal"], frame["depth"]):
        if plane[3] != 0:
            distances = [plane_distance(p["view"], plane) for p in points]
            if any(d < 0 for d in distances):
                points = clip(points, distances, frame)
                if not points:
                    return []
    return points


def close(got, want):
    return abs(D(got) - D(want)) <= TOLERANCE * max(1.0, abs(D(want)))


def main(path):
    np.seterr(all="ignore")  # a point at the eye's depth projects to an infinity, as in the renderer
    failures = []
    with open(path) as cases:
        for line_number, line in enumerate(cases, 1):
            numbers = [F(x) for x in line.split()]
            frame = {"origin": numbers[0:3], "axes": [numbers[3:6], numbers[6:9], numbers[9:12]],
                     "slopes": numbers[12:16], "distance": numbers[16], "centre": numbers[17:19],
                     "portal": numbers[19:23], "depth": numbers[23:27]}
            at = 27
            count = int(numbers[at])
            world = [numbers[at + 1 + 3 * i:at + 4 + 3 * i] for i in range(count)]
            at += 1 + 3 * count
            got_count = int(numbers[at])
            got = [numbers[at + 1 + 5 * i:at + 6 + 5 * i] for i in range(got_count)]
            want = clip_polygon(world, frame)
            if got_count != len(want):
                failures.append(f"line {line_number}: {got_count} points, expected {len(want)}")
                continue
            for i, (g, w) in enumerate(zip(got, want)):
                values = list(w["view"]) + list(w["pixel"])
                if not all(close(g[k], values[k]) for k in range(5)):
                    failures.append(f"line {line_number} point {i}: {list(map(float, g))}, expected {list(map(float, values))}")
    for failure in failures[:20]:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
