#!/usr/bin/env python3
"""Recomputes the renderer's lighting tables and light-effect lattices with numpy float32.

light_oracle.py tables FILE
    FILE holds the engine's tables back to back as raw little-endian words: the square-root
    table (2048 floats), the inverse-square-root mantissa (1024) and exponent (512) tables, the
    falloff table (4096 floats), the shadow filter (128 x 4 32-bit words) and the fog blend
    table (128 x 128 bytes). Each must equal the recomputation bit for bit.

light_oracle.py effects FILE
    Each line of FILE is one effect call: the effect, the level time, the light's location,
    direction, LightCone, LightPhase and LightPeriod, RRadius, RRadiusMult, PlaneDistance, the
    lattice base and steps, UClamp, VClamp, the rectangle MinU MaxU MinV MaxV, then the
    UClamp x VClamp shadow bytes and the engine's UClamp x VClamp lattice. The plain routine
    must agree exactly; the others within one step of a byte (their rounding of intermediate
    products is the implementer's).

Exits with 1 and names the first disagreements.
"""
import struct
import sys

import numpy as np

f32 = np.float32


def as_float(bits):
    return np.array([bits], dtype=np.uint32).view(np.float32)[0]


def as_bits(value):
    return int(np.array([value], dtype=np.float32).view(np.uint32)[0])


def sqrt_table():
    table = np.zeros(2048, dtype=np.float32)
    for m in range(1024):
        s = f32(np.sqrt(np.float64(as_float(0x3F800000 + m * 8192))))
        c = as_float(as_bits(s) - 0x20000000)
        table[m] = f32(np.sqrt(2.0) * np.float64(c))
        table[1024 + m] = f32(c + c)
    return table


def power_tables(power):
    with np.errstate(all="ignore"):
        exponent = np.zeros(512, dtype=np.float32)
        for i in range(512):
            value = np.power(np.float64(as_float((i << 23) & 0x7FFFFFFF)), power)
            exponent[i] = 0.0 if np.isnan(value) else f32(value)
        mantissa = np.zeros(1024, dtype=np.float32)
        for i in range(1024):
            value = np.power(np.float64(as_float(0x3F800000 + i * 8192)), power)
            mantissa[i] = 0.0 if np.isnan(value) else f32(value)
    return mantissa, exponent


def falloff_table():
    table = np.zeros(4096, dtype=np.float32)
    for j in range(4096):
        b = f32(np.sqrt(np.float64((j + 1) * 0.000244140625)))
        table[j] = ((b + b) * b * b - b * f32(3) * b + f32(1)) / b
    return table


KERNEL = [[0, 24, 40, 24, 0, 0, 0, 0], [0, 40, 64, 40, 0, 0, 0, 0], [0, 24, 40, 24, 0, 0, 0, 0], [0] * 8]


def shadow_filter_table():
    table = np.zeros((128, 4), dtype=np.uint32)
    for p in range(128):
        for r in range(4):
            word = 0
            for f in range(4):
                h = sum(KERNEL[r][k] * ((p >> (f + k)) & 1) for k in range(8))
                word |= (h * 255 // 320) << (8 * f)
            table[p][r] = word
    return table


def fog_blend_table():
    return np.array([[(127 - a) * x // 127 for x in range(128)] for a in range(128)], dtype=np.uint8)


def check_tables(path):
    data = open(path, "rb").read()
    mantissa, exponent = power_tables(-0.5)
    expected = b"".join(t.tobytes() for t in (sqrt_table(), mantissa, exponent, falloff_table(),
                                                shadow_filter_table(), fog_blend_table()))
    if data == expected:
        return []
    names = [("LightSqrtTable", 2048 * 4), ("LightInvSqrtMantissa", 1024 * 4), ("LightInvSqrtExponent", 512 * 4),
             ("LightFalloffTable", 4096 * 4), ("ShadowFilterTable", 512 * 4), ("FogBlendTable", 128 * 128)]
    if len(data) != len(expected):
        return ["size %d, expected %d" % (len(data), len(expected))]
    problems, start = [], 0
    for name, size in names:
        for i in range(start, start + size):
            if data[i] != expected[i]:
                problems.append("%s: byte %d differs (%d, expected %d)" % (name, i - start, data[i], expected[i]))
                break
        start += size
    return problems


SQRT = None
MANTISSA = EXPONENT = FALLOFF = None


def fast_sqrt(x):
    bits = as_bits(x)
    return as_float(((bits >> 1) & 0x3F800000) + as_bits(SQRT[(bits >> 13) & 0x7FF]))


def fast_inv_sqrt(x):
    bits = as_bits(x)
    return MANTISSA[(bits >> 13) & 0x3FF] * EXPONENT[bits >> 23]


def round_even(x):
    return int(np.rint(np.float64(x)))


def round_down(x):
    return int(np.rint(np.float64(x) - 0.5))


def table_sin(a):
    return f32(np.sin(2.0 * np.pi * (((a % 65536) & ~3) // 4) / 16384.0))


def table_cos(a):
    return table_sin(a + 16384)


def trunc(x):
    return int(np.trunc(np.float64(x)))


def units(x):
    return trunc(f32(f32(x) * f32(65536.0 / f32(6.2831855))))


def plain(case, shadow, scale):
    """The plain routine: the fixed-point index by its closed form (the engine walks it by
    forward differences in wrapping 32-bit arithmetic)."""
    loc, base, su, sv = case["loc"], case["base"], case["su"], case["sv"]
    v0 = base + su * f32(case["minu"]) + sv * f32(case["minv"]) - loc
    s = f32(case["rmult"] * f32(scale))
    dot = lambda a, b: f32(a[0] * b[0] + a[1] * b[1] + a[2] * b[2])
    A, B, C = (round_even(f32(dot(v0, v0) * s)), round_even(f32(dot(v0, su) * s)), round_even(f32(dot(v0, sv) * s)))
    E, G, H = (round_even(f32(dot(su, su) * s)), round_even(f32(dot(sv, sv) * s)), round_even(f32(dot(su, sv) * s)))
    out = {}
    for v in range(case["minv"], case["maxv"]):
        for u in range(case["minu"], case["maxu"]):
            i, k = u - case["minu"], v - case["minv"]
            d = (A + 2 * B * i + 2 * C * k + E * i * i + G * k * k + 2 * H * i * k) & 0xFFFFFFFF
            sb = shadow[v][u]
            if sb == 0 or d >= 0x1000000:
                out[(u, v)] = 0
            else:
                out[(u, v)] = round_even(f32(f32(sb * FALLOFF[d >> 12]) * case["pd"])) & 0xFF
    return out


def weight(effect, case, V, d2):
    t = np.float64(case["time"])
    h2 = f32(V[0] * V[0] + V[1] * V[1])
    if effect == 5:
        d = trunc(fast_sqrt(d2))
        return table_sin(trunc((d - t * 35.0) * 1024.0)) * 0.3 + 0.7
    if effect == 6:
        d = trunc(fast_sqrt(d2))
        return table_sin(trunc(((d >> 2) - t * 35.0) * 2048.0)) * 0.3 + 0.7
    if effect == 4:
        period = case["period"]
        tt = t * 35.0 / period if period else 0.0
        q = np.fmod(np.arctan2(np.float64(V[0]), np.float64(V[1])) * 4.0 + (case["phase"] * 0.09817477 + tt + 6.283185307179586),
                    25.132741228718345)
        if not (3.1415927 <= q <= 9.424778):
            return 0.0
        w = table_cos(units(q)) * 0.5 + 0.5
        near = f32(h2 * f32(6e-05))
        return w * near if near < 1 else w
    if effect in (8, 12):
        direction = case["dir"]
        c = f32(1) - f32(case["cone"]) * f32(0.00390625)
        if case["cone"] == 0:
            return 0.0
        k = f32(1) / (f32(1) - c)
        along = f32(direction[0] * V[0] + direction[1] * V[1] + direction[2] * V[2])
        if along <= 0 or along * along <= d2 * c * c:
            return 0.0
        g = fast_inv_sqrt(d2) * along * k - k * c
        return g * g
    raise ValueError("no oracle for effect %d" % effect)


def direct(effect, case, shadow):
    loc, base, su, sv = case["loc"], case["base"], case["su"], case["sv"]
    out = {}
    for v in range(case["minv"], case["maxv"]):
        for u in range(case["minu"], case["maxu"]):
            V = (base - loc) + su * f32(u) + sv * f32(v)
            d2 = f32(V[0] * V[0] + V[1] * V[1] + V[2] * V[2])
            sb = shadow[v][u]
            h2 = f32(V[0] * V[0] + V[1] * V[1])
            j = round_even(f32(d2 * case["rmult"]))
            if sb == 0:
                value = 0
            elif effect == 17:
                value = max(0, round_down((f32(1) - h2 * case["rr"] * case["rr"]) * sb))
                value = 0 if value < 1 else value
            elif j > 4095:
                value = 0
            elif effect == 13:
                value = round_down((1.02 - np.float64(fast_sqrt(d2) * case["rr"])) * sb)
            elif effect == 14:
                r = f32(fast_sqrt(d2) * case["rr"])
                value = round_down((1.0 - abs(np.float64(r) - 0.9) * 10.0) * sb) if 0.8 < r < 1.0 else 0
            else:
                value = round_down(np.float64(weight(effect, case, V, d2)) * sb * np.float64(FALLOFF[j]) * np.float64(case["pd"]))
            out[(u, v)] = value & 0xFF
    return out


def check_effects(path):
    global SQRT, MANTISSA, EXPONENT, FALLOFF
    SQRT = sqrt_table()
    MANTISSA, EXPONENT = power_tables(-0.5)
    FALLOFF = falloff_table()
    problems = []
    for number, line in enumerate(open(path)):
        x = line.split()
        if not x:
            continue
        vec = lambda i: np.array([f32(x[i]), f32(x[i + 1]), f32(x[i + 2])], dtype=np.float32)
        case = {"effect": int(x[0]), "time": float(x[1]), "loc": vec(2), "dir": vec(5), "cone": int(x[8]),
                "phase": int(x[9]), "period": int(x[10]), "rr": f32(x[11]), "rmult": f32(x[12]), "pd": f32(x[13]),
                "base": vec(14), "su": vec(17), "sv": vec(20)}
        uclamp, vclamp = int(x[23]), int(x[24])
        case.update(minu=int(x[25]), maxu=int(x[26]), minv=int(x[27]), maxv=int(x[28]))
        values = [int(b) for b in x[29:]]
        stride = 8 * ((uclamp + 7) // 8)
        shadow = [values[v * stride:(v + 1) * stride] for v in range(vclamp)]
        engine = values[stride * vclamp:]
        effect = case["effect"]
        if effect >= 21:
            effect = 0
        exact = effect in (0, 1, 2, 3, 7, 11, 15, 19, 20)
        if exact:
            expected = plain(case, shadow, 11377.77777777778 if effect == 20 else 4096.0)
        else:
            expected = direct(effect, case, shadow)
        for (u, v), want in expected.items():
            got = engine[v * uclamp + u]
            if (exact and got != want) or (not exact and abs(got - want) > 1):
                problems.append("case %d effect %d point (%d, %d): %d, expected %d" % (number, effect, u, v, got, want))
    return problems[:20]


def main():
    problems = check_tables(sys.argv[2]) if sys.argv[1] == "tables" else check_effects(sys.argv[2])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
