#!/usr/bin/env python3
"""Recomputes a surface's static light map with numpy float32: ambient light plus one plain,
steady light with stored shadow bits, as the lighting text describes it.

lightmap_oracle.py FILE
    FILE holds one line of words: the zone's AmbientHue, AmbientSaturation, AmbientBrightness;
    the light's LightHue, LightSaturation, LightBrightness, LightRadius and its world Location
    (3 floats); the level's Brightness; the surface's mapping frame (origin, U, V, normal: 12
    floats); the light-map record's Pan X and Y, UScale, VScale, UClamp, VClamp; then the
    light's stored shadow bits ((UClamp + 7) / 8 bytes a row, VClamp rows), then the engine's
    UClamp x VClamp texels as four bytes each (B, G, R, A). Without the device's unclamped
    option every colour byte runs 0..127.

Exits with 1 and names the first texels that differ.
"""
import sys

import numpy as np

import light_oracle as lo

f32 = np.float32


def hue_sat_color(hue, sat, brightness):
    bright = f32(brightness * 1.4 / 255.0)
    level = f32(min(max(f32(0.7 / (np.sqrt(np.float64(bright)) + 0.01) * np.float64(bright)), f32(0)), f32(1)))
    if hue <= 85:
        ramp = [f32((85 - hue) / f32(85)), f32(hue / f32(85)), f32(0)]
    elif hue <= 170:
        ramp = [f32(0), f32((170 - hue) / f32(85)), f32((hue - 85) / f32(85))]
    else:
        ramp = [f32((hue - 170) / f32(85)), f32(0), f32((255 - hue) / f32(84))]
    s = f32(sat / f32(255))
    return [f32(f32(f32(f32(1) - c) * s + c) * level) for c in ramp]


def shadow_bytes(bits, uclamp, vclamp):
    """The 3 x 3 tent filter of the bits, each row's value truncated, edges repeated."""
    row_bytes = (uclamp + 7) // 8
    width = 8 * row_bytes
    kernel = [(24, 40, 24), (40, 64, 40), (24, 40, 24)]

    def bit(k, t):
        t = min(max(t, 0), width - 1)
        return (bits[k * row_bytes + t // 8] >> (t % 8)) & 1

    out = [[0] * width for _ in range(vclamp)]
    for k in range(vclamp):
        for r in range(3):
            target = k - 1 + r
            row = target if 0 <= target < vclamp else k
            for u in range(width):
                h = kernel[r][0] * bit(k, u - 1) + kernel[r][1] * bit(k, u) + kernel[r][2] * bit(k, u + 1)
                out[row][u] += h * 255 // 320
    return out


def inverse_rows(x, y, z):
    """The rows of the inverse of the matrix whose rows are x, y, z (float32 cofactors)."""
    t = f32(y[1] * z[2] - y[2] * z[1])
    u = f32(y[2] * z[0] - z[2] * y[0])
    v = f32(y[0] * z[1] - y[1] * z[0])
    k = f32(1.0 / (np.float64(f32(f32(x[0] * t) + f32(x[1] * u)) + f32(x[2] * v))))
    i1 = np.array([t, f32(z[1] * x[2] - z[2] * x[1]), f32(x[1] * y[2] - x[2] * y[1])], dtype=np.float32) * k
    i2 = np.array([u, f32(z[2] * x[0] - x[2] * z[0]), f32(x[2] * y[0] - x[0] * y[2])], dtype=np.float32) * k
    i3 = np.array([v, f32(z[0] * x[1] - z[1] * x[0]), f32(x[0] * y[1] - x[1] * y[0])], dtype=np.float32) * k
    return i1, i2, i3


def dot(a, b):
    return f32(f32(f32(a[0] * b[0]) + f32(a[1] * b[1])) + f32(a[2] * b[2]))


def ramp_byte(i, step, cap):
    value = ((i * step) & 0xFFFFFFFF)
    if value >= 0x80000000:
        value -= 0x100000000
    return min(cap, value >> 16)


def as_signed(b):
    return b - 256 if b >= 128 else b


def main():
    lo.SQRT = lo.sqrt_table()
    lo.MANTISSA, lo.EXPONENT = lo.power_tables(-0.5)
    lo.FALLOFF = lo.falloff_table()
    w = open(sys.argv[1]).read().split()
    ahue, asat, abright, lhue, lsat, lbright, lradius = (int(v) for v in w[:7])
    loc = np.array([f32(v) for v in w[7:10]], dtype=np.float32)
    level_brightness = f32(w[10])
    origin, U, V, N = (np.array([f32(v) for v in w[11 + 3 * i:14 + 3 * i]], dtype=np.float32) for i in range(4))
    panx, pany, uscale, vscale = (f32(v) for v in w[23:27])
    uclamp, vclamp = int(w[27]), int(w[28])
    row_bytes = (uclamp + 7) // 8
    rest = [int(v) for v in w[29:]]
    bits, engine = rest[:row_bytes * vclamp], rest[row_bytes * vclamp:]

    # Ambient: a quarter of the zone's colour.
    amb = hue_sat_color(ahue, asat, abright)
    quarter = lambda c: min(max(lo.round_down(np.float64(c) * 0.25 * 256.0), 0), 255)
    texels = [[[quarter(amb[2]), quarter(amb[1]), quarter(amb[0]), 127] for _ in range(uclamp)] for _ in range(vclamp)]

    # The light's entry: radius, colour and palette.
    radius = f32(25 * (lradius + 1))
    rr = f32(1.0 / max(1.0, float(radius)))
    rmult = f32(np.float64(rr) * np.float64(rr) * 4093.0)
    brightness = f32(lbright / f32(255))
    color = hue_sat_color(lhue, lsat, 255)
    scale = f32(brightness * level_brightness)
    color = [f32(c * scale) for c in color]
    steps = [lo.round_down(np.float64(f32(c * f32(65536)))) for c in color]
    palette = [[ramp_byte(i, steps[2], 127), ramp_byte(i, steps[1], 127), ramp_byte(i, steps[0], 127),
                255] for i in range(256)]

    # The lattice of the surface and the light's rectangle on it.
    i1, i2, i3 = inverse_rows(U, V, N)
    pan = np.array([panx, pany, f32(0)], dtype=np.float32)
    base = origin + np.array([dot(i1, pan), dot(i2, pan), dot(i3, pan)], dtype=np.float32)
    su = np.array([i1[0], i2[0], i3[0]], dtype=np.float32) * uscale
    sv = np.array([i1[1], i2[1], i3[1]], dtype=np.float32) * vscale
    d = dot(loc - origin, N)
    pd = f32(abs(d) * rr)
    reach = max(0.0, np.float64(radius) * np.float64(radius) * 1.05 - np.float64(d) * np.float64(d))
    r = lo.fast_sqrt(f32(reach))
    q = loc - N * d - origin
    u, v = f32(dot(q, U) - panx), f32(dot(q, V) - pany)
    ru, rv = f32(f32(np.sqrt(dot(U, U))) * r), f32(f32(np.sqrt(dot(V, V))) * r)
    minu = max(0, lo.round_even(f32((u - ru) / uscale)))
    maxu = min(uclamp, lo.round_even(f32((u + ru) / uscale)))
    minv = max(0, lo.round_even(f32((v - rv) / vscale)))
    maxv = min(vclamp, lo.round_even(f32((v + rv) / vscale)))

    shadow = shadow_bytes(bits, uclamp, vclamp)
    case = {"loc": loc, "base": base, "su": su, "sv": sv, "rmult": rmult, "pd": pd,
            "minu": minu, "maxu": maxu, "minv": minv, "maxv": maxv}
    lattice = lo.plain(case, shadow, 4096.0)

    # The lattice added through the palette, odd points dithered to the next entry.
    n = maxu - minu
    for y in range(minv, maxv):
        for i in range(n):
            index = lattice[(minu + i, y)]
            dither = i - n % 2
            if dither >= 0 and dither & 1:
                index = min(255, index + 1)
            texel = texels[y][minu + i]
            for c in range(4):
                texel[c] = min(127, max(-128, as_signed(texel[c]) + as_signed(palette[index][c]))) & 0xFF

    problems = []
    for y in range(vclamp):
        for x in range(uclamp):
            got = engine[4 * (y * uclamp + x):4 * (y * uclamp + x) + 4]
            if got != texels[y][x]:
                problems.append("texel (%d, %d): %s, expected %s" % (x, y, got, texels[y][x]))
    for problem in problems[:20]:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
