#!/usr/bin/env python3
"""What an eye sees of a set of polygons, by casting one ray through every pixel centre.

An independent answer to the renderer's occlusion traversal: no BSP tree, no span buffers, no
clipping; each ray takes the nearest polygon it pierces from its front side. The occlusion raster
steps each edge to the bottom of a line before it writes the line and cuts its columns down, so a
pixel (x, y) is covered when its lower right corner (x + 1, y + 1) is: the rays go through those
corners, not through the pixel centres.

    ray_cast_oracle.py <scene file>

The scene file holds one line
    frame <width> <height> <centre x> <centre y> <projection> <origin xyz> <x axis xyz> <y axis xyz> <z axis xyz>
(the frame's pixel centre, projection distance and world-to-view axes), then one line per polygon
    poly <surface> <normal xyz> <count> <point xyz>...
whose normal points to the side it is seen from. Prints "<surface> <pixels>" for every surface that
some ray hits first, sorted by surface.
"""
import sys

import numpy as np


def read_scene(path):
    frame, polys = None, []
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == "frame":
                frame = [float(w) for w in words[1:]]
            elif words[0] == "poly":
                surf = int(words[1])
                normal = np.array([float(w) for w in words[2:5]])
                count = int(words[5])
                points = np.array([float(w) for w in words[6:6 + 3 * count]]).reshape(count, 3)
                polys.append((surf, normal, points))
    return frame, polys


def ray_directions(frame):
    width, height, cx, cy, proj = int(frame[0]), int(frame[1]), frame[2], frame[3], frame[4]
    axes = np.array(frame[8:17]).reshape(3, 3)  # rows: x, y, z axes
    xs, ys = np.meshgrid(np.arange(width) + 1.0, np.arange(height) + 1.0)
    view = np.stack([(xs - cx) / proj, (ys - cy) / proj, np.ones_like(xs)], axis=-1)
    return view.reshape(-1, 3) @ axes, width * height


def hits(origin, dirs, normal, points):
    """Distances along each ray to the polygon, inf where it misses or is seen from behind."""
    facing = dirs @ normal
    dist = np.full(len(dirs), np.inf)
    if np.dot(origin - points[0], normal) <= 0:
        return dist
    with np.errstate(divide="ignore", invalid="ignore"):
        t = np.dot(points[0] - origin, normal) / facing
    hit = origin + dirs * t[:, None]
    # Inside a convex polygon of either winding: on one side of every edge.
    left = np.ones(len(dirs), dtype=bool)
    right = np.ones(len(dirs), dtype=bool)
    for i in range(len(points)):
        a, b = points[i - 1], points[i]
        side = np.cross(b - a, hit - a) @ normal
        slack = 1e-3 * np.linalg.norm(b - a)
        left &= side >= -slack
        right &= side <= slack
    inside = (facing < 0) & (t > 0) & (left | right)
    dist[inside] = t[inside]
    return dist


def main():
    frame, polys = read_scene(sys.argv[1])
    origin = np.array(frame[5:8])
    dirs, count = ray_directions(frame)
    nearest = np.full(count, np.inf)
    owner = np.full(count, -1)
    for surf, normal, points in polys:
        d = hits(origin, dirs, normal, points)
        closer = d < nearest
        nearest[closer] = d[closer]
        owner[closer] = surf
    surfaces, pixels = np.unique(owner[owner >= 0], return_counts=True)
    for s, p in zip(surfaces, pixels):
        print(f"{s} {p}")


if __name__ == "__main__":
    main()
