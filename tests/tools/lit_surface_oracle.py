#!/usr/bin/env python3
"""Recomputes with numpy how a hardware device shades the world's surfaces in the lit render
mode, from the texel record the test host's recording device writes beside a harness shot
(tests/TestGame/VoTestDrawFile.h), and compares each surface's mean colour with the shot's.

    lit_surface_oracle.py SHOT.bmp RECORD.surfaces

The device's shading of a surface drawn in one pass with its light map (VoMainShading.glsl
with the flags the batcher gives such a pass, UnclampedLightMaps off):
- each point's pixel position less 0.5 is its place in the frame, whose viewport starts half a
  pixel in: the rasteriser samples pixel i at the record's position i + 0.5;
- the texture and light-map positions are interpolated perspective-correctly, by the
  reciprocal depth w;
- the texture is sampled bilinearly (nearest with PointFiltered), repeating; the light map
  bilinearly, its texels at the lattice points; light maps hold 7-bit light that the upload
  doubles into bytes;
- the colour is texel x light (the vertex colour is white), stored to the 8-bit frame rounded.
Under the harness a shot is the raw frame: the present pass's gamma is not applied to it.

A surface's region is where, drawn back to front in the record's order, it is the last thing
drawn, less a pixel at its rim (where rasterisation rules and the edges' positions differ by
a hair). Surfaces that blend with what lies behind them or are alpha-tested are not shaded
alone and are left out (their regions still hide what lies behind them).

Exits with 1 and names each surface whose mean differs by more than the tolerance.

check_actors compares the actors of a shot, a sprite's tile and a mesh's triangles of one-colour
textures, with their colours in the draw file beside the record: the texture's colour times the
tile's colour or the triangle's mean vertex light.
"""
import re
import sys

import numpy as np
from PIL import Image

WIDTH, HEIGHT = 640, 480
TOLERANCE = 4.0  # per channel, of 255
# A mesh triangle's light varies over it; its draw-file colour takes its corners' mean.
GOURAUD_TOLERANCE = 12.0
MIN_REGION = 16  # pixels: a smaller region's mean says little
SAMPLE_OFFSET = 0.5  # the record's position of pixel i's middle, less i
# PolyFlags of a surface that blends with what lies behind it or is alpha-tested: Masked,
# Translucent, Modulated, AlphaBlend, Premultiplied, Darken.
NOT_ALONE = 0x2 | 0x4 | 0x40 | 0x20000 | 0x10000000 | 0x20000000
POINT_FILTERED = 0x800


def hex_texels(text, width, height):
    data = np.frombuffer(bytes.fromhex(text), dtype=np.uint8)
    return data.reshape(height, width, 3).astype(np.float64)


def read_record(path):
    """The things of a texel record, in its order, as dictionaries."""
    things = []
    for line in open(path).read().splitlines():
        words = line.split()
        count, stride, at, polygons = int(words[3]), int(words[4]), 5, []
        for _ in range(count):
            points = int(words[at])
            values = np.array(words[at + 1:at + 1 + points * stride], dtype=np.float64)
            polygons.append(values.reshape(points, stride))
            at += 1 + points * stride
        width, height, texels = int(words[at + 1]), int(words[at + 2]), words[at + 3]
        texture = None if texels == "-" else hex_texels(texels, width, height)
        lightmap = None
        if words[at + 5] != "none":
            # The record holds the lattice's texels alone, without the row's slack.
            lightmap = hex_texels(words[at + 8], int(words[at + 5]), int(words[at + 6]))
        things.append(dict(kind=words[0], flags=int(words[1]), polygons=polygons, texture=texture,
                           lightmap=lightmap))
    return things


def fan_triangles(polygon):
    for k in range(1, len(polygon) - 1):
        yield polygon[[0, k, k + 1]]


def covered(triangle):
    """The pixels whose middles lie in the triangle (edges included) and their screen weights."""
    x, y = triangle[:, 0], triangle[:, 1]
    left = max(int(np.floor(x.min() - SAMPLE_OFFSET)), 0)
    right = min(int(np.ceil(x.max() - SAMPLE_OFFSET)) + 1, WIDTH)
    top = max(int(np.floor(y.min() - SAMPLE_OFFSET)), 0)
    bottom = min(int(np.ceil(y.max() - SAMPLE_OFFSET)) + 1, HEIGHT)
    area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])
    if right <= left or bottom <= top or area == 0:
        return None
    rows, columns = np.mgrid[top:bottom, left:right]
    px, py = columns + SAMPLE_OFFSET, rows + SAMPLE_OFFSET
    weights = []
    for a, b in ((1, 2), (2, 0), (0, 1)):
        weights.append(((x[b] - px) * (y[a] - py) - (x[a] - px) * (y[b] - py)) / -area)
    weights = np.stack(weights, axis=-1)
    inside = np.all(weights >= 0, axis=-1)
    return rows[inside], columns[inside], weights[inside]


def visible_things(things):
    """Each pixel's last drawn thing (-1 for none), drawing in the record's order."""
    ids = np.full((HEIGHT, WIDTH), -1, dtype=np.int32)
    for index, thing in enumerate(things):
        for polygon in thing["polygons"]:
            for triangle in fan_triangles(polygon):
                hit = covered(triangle)
                if hit is not None:
                    ids[hit[0], hit[1]] = index
    return ids


def inner_region(ids, index):
    """The pixels of the thing whose eight neighbours are its own too."""
    own = ids == index
    padded = np.pad(own, 1, constant_values=False)
    inner = own.copy()
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            inner &= padded[1 + dy:1 + dy + HEIGHT, 1 + dx:1 + dx + WIDTH]
    return inner


def bilinear(texels, u, v, repeat):
    """Texels sampled at texel positions (u, v), the first texel's middle at 0.5."""
    height, width = texels.shape[:2]
    pu, pv = u - 0.5, v - 0.5
    u0, v0 = np.floor(pu).astype(np.int64), np.floor(pv).astype(np.int64)
    fu, fv = (pu - u0)[:, None], (pv - v0)[:, None]

    def at(cu, cv):
        if repeat:
            return texels[np.mod(cv, height), np.mod(cu, width)]
        return texels[np.clip(cv, 0, height - 1), np.clip(cu, 0, width - 1)]
    top = at(u0, v0) * (1 - fu) + at(u0 + 1, v0) * fu
    bottom = at(u0, v0 + 1) * (1 - fu) + at(u0 + 1, v0 + 1) * fu
    return top * (1 - fv) + bottom * fv


def nearest(texels, u, v):
    height, width = texels.shape[:2]
    return texels[np.mod(np.floor(v).astype(np.int64), height), np.mod(np.floor(u).astype(np.int64), width)]


def shaded(thing, region):
    """The frame's bytes the device writes at the region's pixels, as an (n, 3) array, and
    the pixels' rows and columns in the same order."""
    rows, columns, colours = [], [], []
    for polygon in thing["polygons"]:
        for triangle in fan_triangles(polygon):
            hit = covered(triangle)
            if hit is None:
                continue
            keep = region[hit[0], hit[1]]
            region[hit[0][keep], hit[1][keep]] = False  # a pixel on a shared edge counts once
            r, c, screen = hit[0][keep], hit[1][keep], hit[2][keep]
            if not len(r):
                continue
            depth_weights = screen * triangle[:, 2]
            depth_weights /= depth_weights.sum(axis=1, keepdims=True)
            tu, tv, lu, lv = (depth_weights @ triangle[:, k] for k in (3, 4, 5, 6))
            texture = thing["texture"]
            if thing["flags"] & POINT_FILTERED:
                texel = nearest(texture, tu, tv) / 255.0
            else:
                texel = bilinear(texture, tu, tv, repeat=True) / 255.0
            colour = texel
            if thing["lightmap"] is not None:
                colour = texel * bilinear(2.0 * thing["lightmap"], lu, lv, repeat=False) / 255.0
            rows.append(r)
            columns.append(c)
            colours.append(np.floor(np.clip(colour, 0.0, 1.0) * 255.0 + 0.5))
    if not colours:
        return np.zeros((0, 3)), np.zeros(0, dtype=np.int64), np.zeros(0, dtype=np.int64)
    return np.concatenate(colours), np.concatenate(rows), np.concatenate(columns)


def check(shot_path, record_path):
    """(failure texts, the number of lit surfaces compared) for one shot and its record."""
    with Image.open(shot_path) as image:
        shot = np.asarray(image.convert("RGB"), dtype=np.float64)
    things = read_record(record_path)
    ids = visible_things(things)
    failures, lit = [], 0
    for index, thing in enumerate(things):
        if thing["kind"] != "surface" or thing["flags"] & NOT_ALONE or thing["texture"] is None:
            continue
        region = inner_region(ids, index)
        if region.sum() < MIN_REGION:
            continue
        expected, rows, columns = shaded(thing, region)
        if len(rows) < MIN_REGION:
            continue
        want, got = expected.mean(axis=0), shot[rows, columns].mean(axis=0)
        lit += thing["lightmap"] is not None
        if np.abs(want - got).max() > TOLERANCE:
            failures.append("surface %d (flags %#x, %d pixels%s): the shot's mean %s, recomputed %s" % (
                index, thing["flags"], len(rows), "" if thing["lightmap"] is not None else ", unlit",
                np.round(got, 2).tolist(), np.round(want, 2).tolist()))
    return failures, lit


def fill_colours(draw_path):
    """Each thing's colour in the draw file (its "fill" line), in the record's order, 0..255."""
    return [np.array([float(v) for v in re.findall(r"\d+", line)], dtype=np.float64)
            for line in open(draw_path).read().splitlines() if line.startswith("fill rgb(")]


def check_actors(shot_path, record_path, draw_path):
    """(failure texts, the number of sprite tiles and mesh triangles compared) for one shot: each
    actor's region mean against its colour in the draw file, its texture's colour times its light
    (a tile's colour, a triangle's mean vertex light). Only one-colour textures are compared."""
    with Image.open(shot_path) as image:
        shot = np.asarray(image.convert("RGB"), dtype=np.float64)
    things = read_record(record_path)
    colours = fill_colours(draw_path)
    ids = visible_things(things)
    failures, compared = [], {"tile": 0, "gouraud": 0}
    for index, thing in enumerate(things):
        texture = thing["texture"]
        if thing["kind"] not in compared or thing["flags"] & NOT_ALONE or texture is None:
            continue
        if len(np.unique(texture.reshape(-1, 3), axis=0)) != 1:
            continue
        region = inner_region(ids, index)
        if region.sum() < MIN_REGION:
            continue
        want, got = colours[index], shot[region].mean(axis=0)
        compared[thing["kind"]] += 1
        tolerance = TOLERANCE if thing["kind"] == "tile" else GOURAUD_TOLERANCE
        if np.abs(want - got).max() > tolerance:
            failures.append("%s %d (%d pixels): the shot's mean %s, its colour %s" % (
                thing["kind"], index, int(region.sum()), np.round(got, 2).tolist(), want.tolist()))
    return failures, compared


def main(arguments):
    if len(arguments) != 2:
        print(__doc__)
        return 2
    failures, lit = check(*arguments)
    for text in failures:
        print(text)
    print("%d lit surfaces compared, %d differ" % (lit, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
