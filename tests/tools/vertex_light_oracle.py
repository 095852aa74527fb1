#!/usr/bin/env python3
"""Recomputes the light manager's per-vertex light and fog with numpy float32 (float64 where the
lighting fixes double), square roots through the light square-root table's bit trick.

vertex_light_oracle.py FILE
    FILE holds one record a line:
    G unclamped scaleglow specular ambient_r ambient_g ambient_b editor
        the lit actor and the call's state
    E opt effect lx ly lz radius rradius r g b volinside lss vrs rvr rvrs volb vr vg vb va
        one light-list entry (view-space location), in list order
    V index
        the volumetric list, in its order (entry indexes)
    P px py pz nx ny nz ndotp flags lr lg lb lw fr fg fb fw
        one vertex as the engine lit it (light, then fog), in call order
    Light must agree within 2 ulp, fog likewise.

Exits with 1 and names the first disagreements.
"""
import sys

import numpy as np

from light_oracle import as_bits, as_float, sqrt_table

f32 = np.float32
f64 = np.float64
SQRT = sqrt_table()


def fast_sqrt(x):
    bits = as_bits(x)
    return as_float(((bits >> 1) & 0x3F800000) + as_bits(SQRT[(bits >> 13) & 0x7FF]))


def dot(a, b):
    return f32(f32(f32(a[0] * b[0]) + f32(a[1] * b[1])) + f32(a[2] * b[2]))


def sub(a, b):
    return [f32(a[i] - b[i]) for i in range(3)]


def scale(a, k):
    return [f32(a[i] * k) for i in range(3)]


class Entry:
    def __init__(self, w):
        self.opt, self.effect = int(w[0]), int(w[1])
        v = [f32(x) for x in w[2:]]
        self.loc = v[0:3]
        self.radius, self.rradius = v[3], v[4]
        self.color = v[5:8]
        self.volinside = int(w[10])
        self.lss, self.vrs, self.rvr, self.rvrs, self.volb = v[9], v[10], v[11], v[12], v[13]
        self.volcolor = v[14:18]


def intensity(e, p, n, ndotp, specular):
    v = sub(e.loc, p)
    d2 = dot(v, v)
    if not d2 > 0:
        return f32(0)
    d = fast_sqrt(d2)
    a = dot(n, v)
    wrap = f64(f32(a / d)) + 1.0
    diffuse = max(0.0, wrap * wrap - 1.5)
    k = f32(f32(2) * f32(dot(n, e.loc) - ndotp))
    mirrored = sub(e.loc, scale(n, k))
    p2 = dot(p, p)
    glint = f32(f32(dot(p, mirrored) - p2) * specular)
    if glint > 0 and p2 > 0:
        diffuse = diffuse + 6.0 * f64(glint) * f64(glint) / (f64(d2) * f64(p2))
    return f32((1.0 - f64(d) * f64(e.rradius)) * diffuse)


def light_vertex(g, entries, p, n, ndotp, flags):
    if flags & 0x400000:
        total = [f32(0.5)] * 3
    else:
        total = [f32(0)] * 3
        darkening = None
        for e in entries:
            if e.effect == 20:
                darkening = e
                continue
            if e.opt == 3:
                continue
            h = intensity(e, p, n, ndotp, g["specular"])
            if h > 0:
                total = [f32(total[i] + f32(e.color[i] * h)) for i in range(3)]
        if darkening is not None:
            r = darkening.radius
            if p[2] > r:
                total = [f32(0)] * 3
            else:
                total = scale(total, f32(f32(r - p[2]) / r))
    glow = f32(f64(g["scaleglow"]) * 1.4)
    cap = f32(2) if g["unclamped"] else f32(1)
    out = [min(cap, f32(f32(total[i] * glow) + g["ambient"][i])) for i in range(3)]
    if (flags & 0x2000000) and g["editor"]:
        out = [f32(f32(x * f32(0.5)) + f32(0.5)) for x in out]
    return out + [f32(0)]


class Fog:
    missed = False

    def density_at(self, e, a, x):
        s = f32(x * e.rvr)
        return f32(f32(a - f32(s * s)) * s)

    def density(self, e, p):
        along = dot(p, e.loc)
        if not e.volinside and np.signbit(along):
            return f32(0)
        p2 = dot(p, p)
        if self.missed and f32(f32(p2 * e.lss) - f32(along * along)) > f32(p2 * e.vrs):
            return f32(0)
        off2 = f32(e.lss - f32(f32(along * along) / p2))
        self.missed = bool(off2 > e.vrs)
        if self.missed:
            return f32(0)
        length = fast_sqrt(p2)
        t = f32(along / length)
        h = fast_sqrt(f32(e.vrs - off2))
        a = f32(f32(3) - f32(f32(f32(3) * off2) * e.rvrs))
        if t > h and -h > f32(t - length):
            m = f32(f32(f32(2) * e.volb) * self.density_at(e, a, h))
        else:
            hi = h if t > h else t
            lo = f32(t - length) if t > h else max(-h, f32(t - length))
            if lo >= hi:
                return f32(0)
            m = f32(e.volb * f32(self.density_at(e, a, hi) - self.density_at(e, a, lo)))
        return min(max(m, f32(0)), f32(1))

    def vertex(self, volumetrics, p, flags):
        out = [f32(0)] * 4
        p2 = dot(p, p)
        if not (flags & 0x40000000) or not p2 > 0:
            return out
        for e in volumetrics:
            m = f32(f32(2) * self.density(e, p))
            if not m > 0:
                continue
            alpha = min(f32(1), f32(m * e.volcolor[3]))
            for i in range(3):
                out[i] = min(f32(1), f32(f32(m * e.volcolor[i]) + f32(f32(f32(1) - alpha) * out[i])))
            out[3] = min(f32(1), f32(alpha + out[3]))
        return out


def ulps(a, b):
    ia, ib = as_bits(a), as_bits(b)
    ia = ia if ia < 0x80000000 else 0x80000000 - ia
    ib = ib if ib < 0x80000000 else 0x80000000 - ib
    return abs(ia - ib)


def main():
    g, entries, volumetrics, problems, vertices = None, [], [], [], 0
    fog = Fog()
    for line in open(sys.argv[1]):
        w = line.split()
        if not w:
            continue
        if w[0] == "G":
            g = {"unclamped": int(w[1]), "scaleglow": f32(w[2]), "specular": f32(w[3]),
                 "ambient": [f32(x) for x in w[4:7]], "editor": int(w[7])}
        elif w[0] == "E":
            entries.append(Entry(w[1:]))
        elif w[0] == "V":
            volumetrics.append(entries[int(w[1])])
        elif w[0] == "P":
            v = [f32(x) for x in w[1:8]]
            flags = int(w[8])
            seen = [f32(x) for x in w[9:17]]
            want = light_vertex(g, entries, v[0:3], v[3:6], v[6], flags) + fog.vertex(volumetrics, v[0:3], flags)
            for i in range(8):
                if ulps(want[i], seen[i]) > 2:
                    problems.append(f"vertex {vertices} ({' '.join(w[1:9])}) {'light' if i < 4 else 'fog'}[{i % 4}]: "
                                    f"engine {seen[i]!r}, oracle {want[i]!r}")
            vertices += 1
    if vertices == 0:
        problems.append("no vertices")
    for p in problems[:12]:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
