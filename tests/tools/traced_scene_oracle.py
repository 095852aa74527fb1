#!/usr/bin/env python3
"""Recomputes the traced scene's vertex shares and the bounce light per zone with numpy
float32, from their definitions alone, and compares them with what the hardware base made.

traced_scene_oracle.py shares FILE
    FILE holds one record a line:
    G scale specular ambient_r ambient_g ambient_b scale_r scale_g scale_b
        a lit actor (its Scale, Specular and Ambient) and the colour scale; starts a case
    E lx ly lz r g b radius nobounce chosen
        one entry of its light list, in list order; chosen is its slot (0..3) or -1
    P px py pz nx ny nz nw lr lg lb  s0 s1 s2 s3  t0 t1 t2 t3
        one point (position, normal plane, light) and the device's TraceShares and TraceShort

traced_scene_oracle.py bounce FILE
    U unclamped
    Z zone r g b
        a zone's base light (64 lines)
    L x y z r g b radius effect cone dx dy dz motion speciallit
        the frame's lights in order
    T id format usize vsize HEX [PALETTEHEX]
        a texture's smallest mip (bytes as the device reads them; palette R G B A a colour)
    S zone flags texture nx ny nz count x y z ...
        a BSP node of a valid surface, in node order (texture -1 for none)
    O minx miny minz maxx maxy maxz
        a solid box that blocks line checks (the room's inside is otherwise clear)
    R zone r g b
        the device's bounce colour of each zone (64 lines)

traced_scene_oracle.py bc1alpha FILE.dds
    prints a line of 0 and 1, one a texel row by row: 1 where python3-pil decodes an alpha
    other than 0

Values must agree within 2 ulp. Exits with 1 and names the first disagreements.
"""
import sys

import numpy as np

f32 = np.float32
ULPS = 2


def ordered(x):
    i = int(np.array([x], dtype=np.float32).view(np.int32)[0])
    return i if i >= 0 else -(i & 0x7FFFFFFF)


def close(a, b):
    return abs(ordered(f32(a)) - ordered(f32(b))) <= ULPS


def vec(words):
    return [f32(float(w)) for w in words]


def dot(a, b):
    return f32(f32(f32(a[0] * b[0]) + f32(a[1] * b[1])) + f32(a[2] * b[2]))


def sub(a, b):
    return [f32(a[i] - b[i]) for i in range(3)]


def add(a, b):
    return [f32(a[i] + b[i]) for i in range(3)]


def scale(a, k):
    return [f32(a[i] * k) for i in range(3)]


def length(a):
    return f32(np.sqrt(dot(a, a)))


class Report:
    def __init__(self):
        self.bad = []

    def check(self, what, want, got):
        if not close(want, got) and len(self.bad) < 20:
            self.bad.append(f"{what}: oracle {float(want)!r}, device {float(got)!r}")

    def finish(self):
        if self.bad:
            print("\n".join(self.bad))
            return 1
        return 0


# Vertex shares ---------------------------------------------------------------------------

def light_value(entry, point, normal, w, specular):
    d = sub(entry["loc"], point)
    r = length(d)
    if not r > 0:
        return f32(0)
    wrap = f32(f32(dot(d, normal) / r) + f32(1))
    a = max(f32(f32(wrap * wrap) - f32(1.5)), f32(0))
    reflected = sub(entry["loc"], scale(normal, f32(f32(2) * f32(dot(entry["loc"], normal) - w))))
    p2 = dot(point, point)
    s = f32(f32(dot(point, reflected) - p2) * specular)
    if s > 0 and p2 > 0:
        a = f32(a + f32(f32(f32(s * s) * f32(6)) / f32(f32(p2 * r) * r)))
    fade = f32(f32(1) - f32(r / max(entry["radius"], f32(1))))
    return max(f32(a * fade), f32(0))


def shares(path):
    report = Report()
    case = None
    for number, line in enumerate(open(path), 1):
        w = line.split()
        if not w:
            continue
        if w[0] == "G":
            v = vec(w[1:])
            case = {"scale": v[0], "specular": v[1], "ambient": v[2:5], "cscale": v[5:8], "entries": []}
        elif w[0] == "E":
            v = vec(w[1:8])
            case["entries"].append({"loc": v[0:3], "color": v[3:6], "radius": v[6],
                                    "nobounce": int(w[8]), "chosen": int(w[9])})
        elif w[0] == "P":
            v = vec(w[1:])
            point, plane, light = v[0:3], v[3:7], v[7:10]
            got_shares, got_short = v[10:14], v[14:18]
            want_shares, want_short = point_shares(case, point, plane, light)
            for k in range(4):
                report.check(f"line {number} share {k}", want_shares[k], got_shares[k])
                report.check(f"line {number} short {k}", want_short[k], got_short[k])
    return report.finish()


def point_shares(case, point, plane, light):
    zero = [f32(0)] * 4
    n = length(plane[0:3])
    if not n > 0:
        return zero, zero
    normal = [f32(plane[i] / n) for i in range(3)]
    w = f32(plane[3] / n)
    got = list(zero)
    total = [f32(0)] * 3
    gone = [f32(0)] * 3
    for entry in case["entries"]:
        value = light_value(entry, point, normal, w, case["specular"])
        total = add(total, scale(entry["color"], value))
        if entry["chosen"] >= 0:
            got[entry["chosen"]] = f32(value * case["scale"])
        elif entry["nobounce"]:
            gone = add(gone, scale(entry["color"], value))
    short = [f32(0)] * 4
    most = f32(0)
    for c in range(3):
        lit = f32(f32(f32(case["scale"] * total[c]) + case["ambient"][c]) - light[c])
        lost = f32(case["scale"] * gone[c])
        short[c] = f32(f32(max(lit, f32(0)) - lost) * case["cscale"][c])
        most = max(most, f32(lost * case["cscale"][c]))
    short[3] = most
    return got, short


# Bounce light ----------------------------------------------------------------------------

SKIPPED = 0x1 | 0x4 | 0x40 | 0x80 | 0x400000 | 0x4000000


def light_at(light, p, n, top):
    r = f32(f32(1) / max(light["radius"], f32(1)))
    d = sub(p, light["loc"])
    effect = light["effect"]
    if effect == 17:
        b = f32(max(f32(f32(1) - f32(f32(f32(d[0] * d[0]) + f32(d[1] * d[1])) * r) * r), f32(0)) * f32(254))
    else:
        s = dot(d, d)
        i = f32(f32(f32(s * r) * r) * f32(4093))
        if i >= 4096:
            return [f32(0)] * 3
        root = f32(np.sqrt(s))
        if effect == 13:
            b = f32(f32(f32(1.02) - f32(root * r)) * f32(254))
        elif effect == 14:
            q = f32(root * r)
            b = f32(f32(f32(1) - f32(f32(10) * abs(f32(q - f32(0.9))))) * f32(254)) if f32(0.8) < q < 1 else f32(0)
        else:
            f = f32(np.sqrt(f32(f32(i + f32(1)) / f32(4096))))
            curve = f32(f32(f32(f32(f32(f32(2) * f) * f) * f) - f32(f32(f32(3) * f) * f)) + f32(1))
            b = f32(f32(f32(abs(dot(sub(light["loc"], p), n)) * r) * f32(curve / f)) * f32(254))
            if effect in (8, 12):
                v = dot(d, light["dir"])
                h = f32(f32(1) - f32(f32(light["cone"]) / f32(256)))
                if v <= 0 or f32(v * v) <= f32(f32(h * h) * s):
                    return [f32(0)] * 3
                g = f32(f32(1) / f32(f32(1) - h))
                k = f32(f32(f32(g * v) / root) - f32(g * h))
                b = f32(b * f32(k * k))
    b = min(max(b, f32(0)), f32(255))
    return [f32(min(f32(b * light["color"][c]), top) * f32(0.007843138)) for c in range(3)]


def texture_mean(words):
    fmt, usize, vsize = int(words[1]), int(words[2]), int(words[3])
    data = np.frombuffer(bytes.fromhex(words[4]), dtype=np.uint8) if len(words) > 4 else np.zeros(0, np.uint8)
    grey = [f32(0.5)] * 3
    if usize <= 0 or vsize <= 0:
        return grey
    if fmt == 0 and len(words) > 5:
        palette = np.frombuffer(bytes.fromhex(words[5]), dtype=np.uint8).reshape(256, 4)
        if len(data) < usize * vsize:
            return grey
        rgb = palette[data[:usize * vsize], 0:3].astype(np.float64)
    elif fmt == 5:
        if len(data) < usize * vsize * 4:
            return grey
        rgb = data[:usize * vsize * 4].reshape(-1, 4)[:, [2, 1, 0]].astype(np.float64)
    elif fmt == 3:
        blocks = ((usize + 3) // 4) * ((vsize + 3) // 4)
        if len(data) < blocks * 8:
            return grey
        ends = data[:blocks * 8].reshape(-1, 4, 2)[:, 0:2, :].astype(np.uint32)
        c = (ends[:, :, 0] | (ends[:, :, 1] << 8)).reshape(-1)
        rgb = np.stack([((c >> 11) & 31) * 255.0 / 31.0, ((c >> 5) & 63) * 255.0 / 63.0,
                        (c & 31) * 255.0 / 31.0], axis=1)
    else:
        return grey
    mean = rgb.mean(axis=0)
    return [f32(f32(mean[c]) / f32(255)) for c in range(3)]


def segment_blocked(a, b, box):
    lo, hi = 0.0, 1.0
    for axis in range(3):
        start, delta = float(a[axis]), float(b[axis]) - float(a[axis])
        if delta == 0:
            if not box[0][axis] < start < box[1][axis]:
                return False
            continue
        t0 = (box[0][axis] - start) / delta
        t1 = (box[1][axis] - start) / delta
        lo, hi = max(lo, min(t0, t1)), min(hi, max(t0, t1))
    return lo < hi


def bounce(path):
    report = Report()
    unclamped = 0
    base = {}
    lights, textures, surfaces, solids, device = [], {}, [], [], {}
    for line in open(path):
        w = line.split()
        if not w:
            continue
        if w[0] == "U":
            unclamped = int(w[1])
        elif w[0] == "Z":
            base[int(w[1])] = vec(w[2:5])
        elif w[0] == "L":
            v = vec(w[1:])
            lights.append({"loc": v[0:3], "color": v[3:6], "radius": v[6], "effect": int(w[8]),
                           "cone": int(w[9]), "dir": v[9:12], "motion": int(w[13]), "special": int(w[14])})
        elif w[0] == "T":
            textures[int(w[1])] = texture_mean(w[1:])
        elif w[0] == "S":
            count = int(w[7])
            corners = [vec(w[8 + 3 * k:11 + 3 * k]) for k in range(count)]
            surfaces.append({"zone": int(w[1]), "flags": int(w[2]), "texture": int(w[3]),
                             "normal": vec(w[4:7]), "corners": corners})
        elif w[0] == "O":
            v = [float(x) for x in w[1:7]]
            solids.append((v[0:3], v[3:6]))
        elif w[0] == "R":
            device[int(w[1])] = vec(w[2:5])
    want = zone_bounce(unclamped, base, lights, textures, surfaces, solids)
    for zone in range(64):
        for c in range(3):
            report.check(f"zone {zone} channel {c}", want[zone][c], device[zone][c])
    return report.finish()


def zone_bounce(unclamped, base, lights, textures, surfaces, solids):
    top = f32(255) if unclamped else f32(127)
    ceiling = f32(2) if unclamped else f32(1)
    sources = [l for l in lights if l["motion"] != 2 and l["special"] == 0 and l["radius"] > 0]
    sums = [[f32(0)] * 3 for _ in range(64)]
    areas = [f32(0)] * 64
    for surface in surfaces:
        zone = surface["zone"]
        if len(surface["corners"]) < 3 or zone >= 64 or surface["flags"] & SKIPPED:
            continue
        n = surface["normal"]
        texture = textures.get(surface["texture"], [f32(0.5)] * 3)
        c0 = surface["corners"][0]
        for i in range(2, len(surface["corners"])):
            c1, c2 = surface["corners"][i - 1], surface["corners"][i]
            e1, e2 = sub(c1, c0), sub(c2, c0)
            cross = [f32(f32(e1[1] * e2[2]) - f32(e1[2] * e2[1])), f32(f32(e1[2] * e2[0]) - f32(e1[0] * e2[2])),
                     f32(f32(e1[0] * e2[1]) - f32(e1[1] * e2[0]))]
            area = f32(length(cross) / f32(2))
            if not area > 0:
                continue
            middle = [f32(x / f32(3)) for x in add(add(c0, c1), c2)]
            light = list(base[zone])
            for source in sources:
                if not dot(n, sub(source["loc"], middle)) > 0 and source["effect"] != 13:
                    continue
                color = light_at(source, middle, n, top)
                if max(color) > 0 and not any(segment_blocked(source["loc"], add(middle, n), s) for s in solids):
                    light = add(light, color)
            light = [min(x, ceiling) for x in light]
            sums[zone] = add(sums[zone], scale([f32(texture[c] * light[c]) for c in range(3)], area))
            areas[zone] = f32(areas[zone] + area)
    return [[f32(sums[z][c] / areas[z]) if areas[z] > 0 else f32(0) for c in range(3)] for z in range(64)]


# BC1 opacity -----------------------------------------------------------------------------

def bc1alpha(path):
    from PIL import Image

    with Image.open(path) as image:
        alpha = np.asarray(image.convert("RGBA"))[:, :, 3]
    print("".join("1" if a != 0 else "0" for a in alpha.reshape(-1)))
    return 0


MODES = {"shares": shares, "bounce": bounce, "bc1alpha": bc1alpha}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in MODES:
        print(__doc__)
        return 2
    return MODES[sys.argv[1]](sys.argv[2])


if __name__ == "__main__":
    sys.exit(main())
