#!/usr/bin/env python3
"""What the hardware devices' main programs draw, recomputed in float32 with numpy.

    shader_oracle.py fragment CASES   one JSON case a line; prints "R G B" (0..255) or "discard"
    shader_oracle.py coverage CASES   one JSON case a line; prints "wrong N of M"
    shader_oracle.py shot CASES       one JSON case a line; prints "W x H, wrong N"
    shader_oracle.py gamma CASES      one client brightness a line; prints the 256 bytes of the
                                      read-back's gamma table, whose gamma is the present pass's

A fragment case holds the state key's "flags" and the interpolated vertex values as bytes
(red, green, blue, alpha): "diffuse", "specular", "over", the stage texels "texel0" and
"texel1"; for distance fog the vertex's weight "w", "fog_end" and "fog_color" (the depth value
and the fog scale follow from them as the device computes them).

A shot case names a BMP file ("shot") and the raw frame it should show ("image", "width",
"height"); PIL reads the BMP and counts the pixels whose red, green and blue differ.

A coverage case names a raw image of blue, green, red, alpha bytes ("image", "width",
"height"), a convex polygon's "points" in viewport pixels with one weight "w" for all of them,
and the screen scale of the state key; it counts the pixels whose centre lies inside the
polygon as the vertex program places it (more than a hundredth of a pixel from an edge) that
hold nothing, and those outside that hold something.
"""
import json
import sys

import numpy as np

F = np.float32
# The alpha test keeps alphas above 127/255: below the midpoint of the 8-bit steps 127 and 128
# goes, which no driver's conversion of an 8-bit alpha crosses.
ALPHA_TEST_MIDPOINT = F(0.5)
SMALLEST_ROOM = F(1.0 / 1024.0)
DEPTH_BIAS = F(1.0 + 2.0 ** -15)

TEXTURED, DETAIL_PASS, SECOND_STAGE, VERTEX_FOG = 0x1, 0x2, 0x4, 0x8
ALPHA_TEST, DISTANCE_FOG, STAGE0_HALF, STAGE1_HALF, OVERBRIGHT = 0x10, 0x20, 0x400, 0x800, 0x1000


def unorm(values):
    return np.array(values, dtype=F) / F(255)


def up_to_full(light):
    return np.minimum(light, F(1)) / np.maximum(light, SMALLEST_ROOM)


def roll_off(base, colour):
    room = np.maximum(F(1) - base, SMALLEST_ROOM)
    return base + room * (F(1) - np.exp(-np.maximum(colour - base, F(0)) / room))


def fragment(case):
    flags = case["flags"]
    has = lambda bit: bool(flags & bit)
    zero = [0, 0, 0, 0]
    past_full = (has(STAGE1_HALF) or has(OVERBRIGHT)) and not has(DETAIL_PASS)
    lit = unorm(case.get("diffuse", zero))
    if past_full and has(OVERBRIGHT):
        lit[:3] += unorm(case.get("over", zero))[:3]
    light1 = np.ones(3, dtype=F)
    colour = lit.copy()
    if has(TEXTURED):
        texel = unorm(case["texel0"])
        if has(STAGE0_HALF):
            texel[:3] *= F(2)
        texel1 = np.ones(4, dtype=F)
        if has(SECOND_STAGE):
            texel1 = unorm(case["texel1"])
            if has(STAGE1_HALF):
                texel1[:3] *= F(2)
        if has(DETAIL_PASS):
            colour[:3] = lit[:3] + (texel[:3] - lit[:3]) * lit[3]
            colour[3] = texel[3] * lit[3]
        else:
            colour = texel * lit
        if has(SECOND_STAGE):
            colour[:3] *= texel1[:3]
        if has(STAGE1_HALF):
            light1 = texel1[:3]
    if past_full:
        base = colour[:3] * up_to_full(lit[:3]) * up_to_full(light1)
        colour[:3] = roll_off(base, colour[:3])
    if has(VERTEX_FOG):
        colour[:3] = np.minimum(colour[:3] + unorm(case["specular"])[:3], F(1))
    if has(ALPHA_TEST) and colour[3] < ALPHA_TEST_MIDPOINT:
        return "discard"
    if has(DISTANCE_FOG):
        depth = F(case["w"]) * -DEPTH_BIAS + DEPTH_BIAS
        fog_scale = F(1) / F(case["fog_end"])
        share = np.clip((F(case["fog_end"]) - depth) * fog_scale, F(0), F(1))
        fog = unorm(case["fog_color"])[:3]
        colour[:3] = fog + (colour[:3] - fog) * share
    out = np.rint(np.clip(colour[:3], 0, 1) * F(255)).astype(int)
    return " ".join(str(v) for v in out)


def coverage(case):
    width, height = case["width"], case["height"]
    pixels = np.fromfile(case["image"], dtype=np.uint8).reshape(height, width, 4)
    drawn = pixels[:, :, :3].any(axis=2)
    scale = np.array(case["screen_scale"], dtype=np.float64)
    w = case["w"]
    # Clip space as the vertex program makes it: divided by w unless w is 0, which the
    # rasteriser's division by the new w undoes; then pixels of the viewport, half a pixel in.
    points = []
    for x, y in case["points"]:
        clip = np.array([x, y, 1.0]) * np.append(scale, 1.0) - np.array([1.0, 1.0, 0.0])
        if w != 0:
            clip = clip / w
        points.append((clip[:2] / clip[2] + 1.0) / scale + 0.5)
    ys, xs = np.mgrid[0:height, 0:width] + 0.5
    left = np.ones((height, width), dtype=bool)
    right = np.ones((height, width), dtype=bool)
    near_edge = np.zeros((height, width), dtype=bool)
    for i, (ax, ay) in enumerate(points):
        bx, by = points[(i + 1) % len(points)]
        length = np.hypot(bx - ax, by - ay)
        distance = ((bx - ax) * (ys - ay) - (by - ay) * (xs - ax)) / length
        left &= distance > 0
        right &= distance < 0
        near_edge |= np.abs(distance) < 0.01
    inside = left | right  # either winding
    wrong = (inside != drawn) & ~near_edge
    return "wrong %d of %d" % (int(wrong.sum()), int((inside & ~near_edge).sum()))


def shot(case):
    from PIL import Image

    width, height = case["width"], case["height"]
    frame = np.fromfile(case["image"], dtype=np.uint8).reshape(height, width, 4)[:, :, 2::-1]
    with Image.open(case["shot"]) as picture:
        rgb = np.asarray(picture.convert("RGB"))
    if rgb.shape[:2] != (height, width):
        return "%d x %d" % (rgb.shape[1], rgb.shape[0])
    wrong = (rgb != frame).any(axis=2).sum()
    return "%d x %d, wrong %d" % (width, height, int(wrong))


def gamma_table(brightness):
    gamma = 2.5 * float(brightness)
    ramp = np.arange(256, dtype=np.float64) / 255.0
    table = np.clip(np.floor(255.0 * ramp ** (1.0 / gamma) + 0.5), 0, 255).astype(int)
    return " ".join(str(v) for v in table)


def main():
    answer = {"fragment": fragment, "coverage": coverage, "shot": shot, "gamma": gamma_table}[sys.argv[1]]
    with open(sys.argv[2]) as cases:
        for line in cases:
            if line.strip():
                print(answer(json.loads(line)))


if __name__ == "__main__":
    main()
