#!/usr/bin/env python3
"""Recomputes the traced shading's pure functions in float32, operation by operation as the GLSL
writes them, for the cases the Vulkan test ran on the GPU.
    trace_shading.py CASES.bin RESULTS.bin
Each case is 52 words (a 96-byte light, then point, normal, pixel, CMod operands, UV0 UV1,
UV2 barycentrics, hash input and mask size); each result 20 words."""
import sys

import numpy as np

f = np.float32
PI = f(3.14159265358979)


def fract(x):
    return f(x - np.floor(x))


def cmod(x, y):
    return f(x - y * np.trunc(f(x / y)))


def sin_tab(a):
    return f(np.sin(f(a * f(f(2.0) * PI / f(65536.0)))))


def cos_tab(a):
    return f(np.cos(f(a * f(f(2.0) * PI / f(65536.0)))))


def animated(effect, v, length2, phase):
    flat2 = f(v[0] * v[0] + v[1] * v[1])
    yaw = f(np.arctan2(v[0], v[1])) if flat2 > 0 else f(0)
    pitch = f(np.arctan2(np.sqrt(flat2), v[2])) if length2 > 0 else f(0)
    half = f(0.5)
    if effect == 4:
        a = cmod(f(f(4) * yaw + phase), f(f(8) * PI))
        if a < PI or a > f(3) * PI:
            return f(0)
        s = f(half + half * np.cos(a))
        d = f(f(0.00006) * flat2)
        return f(s * d) if d < 1 else s
    if effect == 18:
        s = f(half + half * np.cos(f(f(6) * yaw + phase)))
        d = f(f(0.0001) * flat2)
        return f((f(1) - d) + s * d) if d < 1 else s
    if effect in (5, 6):
        r = f(np.floor(np.sqrt(length2)))
        wave = f(f(1024) * r) if effect == 5 else f(f(2048) * np.floor(f(r / f(4))))
        return f(f(0.7) + f(0.3) * sin_tab(f(wave - phase)))
    if effect == 9:
        r = f(np.floor(f(f(8) * np.sqrt(length2))))
        return f(f(f(0.9) + f(0.1) * sin_tab(f(f(32) * r - phase))) * f(f(0.9) + f(0.1) * cos_tab(f(f(16) * r + phase)))
                 * f(f(0.9) + f(0.1) * sin_tab(f(f(16) * np.floor(f(r / f(2))) - phase))))
    if effect == 10:
        s1 = f(half + half * np.cos(f(f(11) * yaw + phase)))
        s2 = f(half + half * np.cos(f(f(11) * pitch + phase)))
        s = f(s1 + s2 - s1 * s2)
        d = f(f(0.00005) * flat2)
        return f(f(1) - (f(s * d) if d < 1 else s))
    if effect == 16:
        return f(half + half * np.cos(f(f(11) * pitch + phase)))
    return f(1)


def illumination(light, effect, p, n, source):
    loc, radius, direction, cone_term, phase = light
    r = f(f(1) / max(radius, f(1)))
    d = (p - loc).astype(f)
    s = f(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])
    if effect == 17:
        b = f(max(f(1) - f(d[0] * d[0] + d[1] * d[1]) * r * r, f(0)) * source)
    else:
        i = f(s * r * r * f(4093))
        if i >= f(4096):
            return f(0)
        if effect == 13:
            b = f((f(1.02) - f(np.sqrt(s)) * r) * source)
        elif effect == 14:
            q = f(np.sqrt(s) * r)
            b = f((f(1) - f(10) * abs(f(q - f(0.9)))) * source) if f(0.8) < q < f(1) else f(0)
        else:
            ff = f(np.sqrt(f(f(i + f(1)) / f(4096))))
            t = (loc - p).astype(f)
            facing = f(t[0] * n[0] + t[1] * n[1] + t[2] * n[2])
            b = f(abs(facing) * r * f(f(f(2) * ff * ff * ff - f(3) * ff * ff + f(1)) / ff) * source)
            if effect in (8, 12):
                v = f(d[0] * direction[0] + d[1] * direction[1] + d[2] * direction[2])
                h = cone_term
                if v <= 0 or v * v <= h * h * s:
                    return f(0)
                g = f(f(1) / f(f(1) - h))
                k = f(g * v / f(np.sqrt(s)) - g * h)
                b = f(b * k * k)
    if effect not in (8, 12, 13, 14, 17):
        b = f(b * animated(effect, d, s, phase))
    return b


def normalize(v):
    return (v / f(np.sqrt(f(np.dot(v, v))))).astype(f)


def across(n):
    up = np.array([0, 0, 1], f) if abs(n[2]) < f(0.9) else np.array([1, 0, 0], f)
    u = normalize(np.cross(up, n).astype(f))
    return u, np.cross(n, u).astype(f)


def hash_of(x):
    x &= 0xFFFFFFFF
    x ^= x >> 16
    x = (x * 0x7FEB352D) & 0xFFFFFFFF
    x ^= x >> 15
    x = (x * 0x846CA68B) & 0xFFFFFFFF
    x ^= x >> 16
    return f(f(x & 0xFFFF) / f(65535))


def pixel_noise(pixel, salt):
    p = (np.floor(pixel) + f(5.588238) * salt).astype(f)
    return fract(f(52.982918) * fract(f(p[0] * f(0.06711056) + p[1] * f(0.00583715))))


def mask_bit(uv0, uv1, uv2, bary, size):
    uv = (uv0 * f(f(1) - bary[0] - bary[1]) + uv1 * bary[0] + uv2 * bary[1]).astype(f)
    texel = np.minimum(np.floor((uv - np.floor(uv)).astype(f) * size.astype(f)).astype(np.uint32), size - 1)
    return int(texel[1]) * int(size[0]) + int(texel[0])


def main():
    words = np.fromfile(sys.argv[1], dtype=np.uint32).reshape(-1, 52)
    floats = words.view(f)
    out = np.zeros((len(words), 20), np.uint32)
    out_f = out.view(f)
    for c in range(len(words)):
        fl, w = floats[c], words[c]
        loc, color, direction = fl[0:3], fl[4:7], fl[8:11]
        effect, phase = int(w[12]), fl[15]
        light = (loc, fl[3], direction, fl[11], phase)
        p, top, n, baked = fl[24:27], fl[27], fl[28:31], fl[31] > f(0.5)
        b = min(max(illumination(light, effect, p, n, f(254) if baked else f(127)), f(0)), f(255))
        out_f[c, 0:3] = np.minimum(color * b, top).astype(f) * f(f(2) / f(255))
        out_f[c, 3] = illumination(light, effect, p, n, f(254))
        v = (p - loc).astype(f)
        out_f[c, 4] = animated(effect, v, f(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), phase)
        out_f[c, 5] = sin_tab(fl[35])
        out_f[c, 6] = cos_tab(fl[35])
        out_f[c, 7] = cmod(fl[36], fl[37])
        u, vv = across(normalize(n))
        out_f[c, 8:11] = u
        out_f[c, 11] = pixel_noise(fl[32:34], fl[34])
        out_f[c, 12:15] = vv
        out_f[c, 15] = hash_of(int(w[48]))
        out[c, 16] = mask_bit(fl[40:42], fl[42:44], fl[44:46], fl[46:48], w[49:51])
    out.tofile(sys.argv[2])


if __name__ == "__main__":
    main()
