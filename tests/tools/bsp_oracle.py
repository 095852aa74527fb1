#!/usr/bin/env python3
"""Checks the engine's ray checks of BSP models against half-spaces, by brute force.

The cases file describes solid space, then the engine's answers:
    plane X Y Z W            a convex solid: the points behind every such plane
    empty MINX MINY MINZ MAXX MAXY MAXZ
                             a room: solid outside this box ...
    solid MINX ... MAXZ      ... and inside each such box
    ray SX SY SZ EX EY EZ HIT TIME NX NY NZ
                             the segment from S to E and the engine's answer: 1 for a hit
                             (then its time and normal) or 0

Every ray is sampled at 20001 points against the solid. Expected: a ray that starts in
empty space hits where it first enters solid space, at that time less 0.5 units of its
length (never below 0), with the normal of the face it crosses, facing against the ray; a
ray that starts in solid space hits at time 0. Cases inside the tolerance bands are skipped:
an end within 0.01 units of a face, a ray whose deepest sample lies within 0.01 units of
empty space (it grazes), and the normal of an entry within 0.05 units of an edge.
Exits with 1 and lists the disagreements when any case fails.
"""
import sys

import numpy as np

SAMPLES = 20001
BAND = 0.01
EDGE_BAND = 0.05
TIME_TOLERANCE = 2e-4
NORMAL_TOLERANCE = 1e-3


def lowest(at_start, along, t):
    """The least of the linear functions at_start[i] + t * along[i] at each t.

    One function at a time, in place: a table of every function at every t costs far more
    to allocate than to compute."""
    result = np.full(t.shape, np.inf)
    line = np.empty(t.shape)
    for a, b in zip(at_start, along):
        np.multiply(t, b, out=line)
        line += a
        np.minimum(result, line, out=result)
    return result


class Convex:
    def __init__(self, planes):
        self.planes = np.array(planes)

    def depth(self, start, direction, t):
        """How deep in solid space each point of the segment lies (negative: outside)."""
        normals, w = self.planes[:, :3], self.planes[:, 3]
        return lowest(w - start @ normals.T, -(direction @ normals.T), t)

    def face(self, point):
        """The normal of the face nearest the point."""
        return self.planes[np.argmax(point @ self.planes[:, :3].T - self.planes[:, 3]), :3]


FACE_NORMALS = np.array([[-1, 0, 0], [0, -1, 0], [0, 0, -1], [1, 0, 0], [0, 1, 0], [0, 0, 1]], float)


def box_depth(start, direction, t, lo, hi):
    """How far inside the box each point of the segment lies (negative: outside)."""
    return lowest(np.concatenate([start - lo, hi - start]), np.concatenate([direction, -direction]), t)


class Room:
    def __init__(self, empty, solids):
        self.empty = empty
        self.solids = solids

    def depth(self, start, direction, t):
        """How deep in solid space each point of the segment lies (negative: outside)."""
        depth = -box_depth(start, direction, t, *self.empty)  # solid outside the room
        for lo, hi in self.solids:
            np.maximum(depth, box_depth(start, direction, t, lo, hi), out=depth)
        return depth

    def face(self, point):
        """The normal of the face nearest the point: the room's faces point inwards."""
        inside = np.concatenate([point - self.empty[0], self.empty[1] - point])
        depth, normal = -inside.min(), -FACE_NORMALS[inside.argmin()]
        for lo, hi in self.solids:
            inside = np.concatenate([point - lo, hi - point])
            if inside.min() > depth:
                depth, normal = inside.min(), FACE_NORMALS[inside.argmin()]
        return normal


def check(solid, values):
    start, end = np.array(values[0:3]), np.array(values[3:6])
    hit, time, normal = int(values[6]), values[7], np.array(values[8:11])
    t = np.linspace(0.0, 1.0, SAMPLES)
    depth = solid.depth(start, end - start, t)
    length = np.linalg.norm(end - start)
    if abs(depth[0]) < BAND or abs(depth[-1]) < BAND:
        return "skip"
    if depth[0] > 0:
        return None if hit and time == 0.0 else "starts in solid space: expected a hit at 0"
    if depth.max() < BAND:
        return None if not hit or depth.max() > -BAND else "no solid on the way, yet a hit"
    entry = np.argmax(depth > 0)
    expected = max(t[entry] - 0.5 / length, 0.0)
    if not hit:
        return "enters solid space at %g, yet no hit" % t[entry]
    if abs(time - expected) > TIME_TOLERANCE + 1.0 / (SAMPLES - 1):
        return "time %g, expected %g" % (time, expected)
    # The face crossed is the one the sample just inside lies nearest to; near an edge two
    # faces are equally near.
    point = start + (end - start) * t[entry]
    if edge_near(solid, point):
        return None
    face = solid.face(point)
    if np.abs(normal - face).max() > NORMAL_TOLERANCE:
        return "normal %s, expected %s" % (normal, face)
    return None


def edge_near(solid, point):
    """Whether two faces lie within EDGE_BAND of the point."""
    if isinstance(solid, Convex):
        d = np.sort(np.abs(point @ solid.planes[:, :3].T - solid.planes[:, 3]))
        return d[1] < EDGE_BAND
    distances = []
    for lo, hi in [solid.empty] + solid.solids:
        distances.extend(np.abs(np.concatenate([point - lo, hi - point])))
    return np.sort(distances)[1] < EDGE_BAND


def main(path):
    planes, empty, solids, failures, checked = [], None, [], [], 0
    for number, line in enumerate(open(path), 1):
        kind, *rest = line.split()
        values = [float(v) for v in rest]
        if kind == "plane":
            planes.append(values)
        elif kind == "empty":
            empty = (np.array(values[:3]), np.array(values[3:]))
        elif kind == "solid":
            solids.append((np.array(values[:3]), np.array(values[3:])))
        else:
            solid = Convex(planes) if planes else Room(empty, solids)
            verdict = check(solid, values)
            checked += verdict != "skip"
            if verdict not in (None, "skip"):
                failures.append("line %d: %s" % (number, verdict))
    for failure in failures[:20]:
        print(failure)
    if checked < 100:
        print("only %d cases outside the bands" % checked)
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
