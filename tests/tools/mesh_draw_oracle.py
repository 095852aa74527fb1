#!/usr/bin/env python3
"""Independent model of the mesh draw's triangle output, in numpy float32.

Reads a JSON case from the file named on the command line: the frame's projection, the posed
view-space vertices, the triangles (vertex mesh) or faces, wedges and collapse chains
(level-of-detail mesh), the working flags and the unlit colour. Writes the polygons the device
must receive, in order, one line each: its PolyFlags, its corner count, then each corner's
PixelX, PixelY, depth Z, U, V, light R, G, B and fog R, G, B, A. Lighting is the unlit colour (the case's flags hold
the unlit bit) and fog is zero; the case's vertices are those the pose gives.
"""
import json
import sys

import numpy as np

f32 = np.float32

LEFT, RIGHT, TOP, BOTTOM = 0x04, 0x08, 0x10, 0x20


def outcode(frame, p):
    x, y, z = p
    code = 0
    if np.signbit(z * f32(frame["SlopeLeft"]) + x):
        code |= LEFT
    if np.signbit(z * f32(frame["SlopeRight"]) - x):
        code |= RIGHT
    if np.signbit(z * f32(frame["SlopeTop"]) + y):
        code |= TOP
    if np.signbit(z * f32(frame["SlopeBottom"]) - y):
        code |= BOTTOM
    return code


def project(frame, p):
    scale = f32(frame["ProjZ"]) / p[2]
    return scale * p[0] + f32(frame["CenterX"]), scale * p[1] + f32(frame["CenterY"])


def cross(a, b):
    return np.array([a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]], dtype=f32)


def dot(a, b):
    return f32(f32(a[0] * b[0]) + f32(a[1] * b[1])) + f32(a[2] * b[2])


class Corner:
    def __init__(self, p, light, fog, u, v):
        self.p = np.array(p, dtype=f32)
        self.light = np.array(light, dtype=f32)
        self.fog = np.array(fog, dtype=f32)
        self.u = f32(u)
        self.v = f32(v)


def lerp(a, b, t):
    return a + (b - a) * t


def clip(poly, dist):
    out = []
    n = len(poly)
    for i in range(n):
        p = i - 1 if i else n - 1
        if dist[p] >= 0:
            out.append(poly[p])
        if dist[p] * dist[i] < 0:
            t = dist[p] / (dist[p] - dist[i])
            a, b = poly[p], poly[i]
            light = np.array([lerp(a.light[k], b.light[k], t) for k in range(3)] + [f32(0)], dtype=f32)
            out.append(Corner(a.p + (b.p - a.p) * t, light, lerp(a.fog, b.fog, t), lerp(a.u, b.u, t),
                              lerp(a.v, b.v, t)))
    return out


def clamp_screen(value, limit):
    if np.signbit(value):
        return f32(0)
    return limit if value > limit else value


def draw_triangle(frame, corners, codes, flags, out):
    if codes[0] & codes[1] & codes[2]:
        return
    poly = corners
    any_code = codes[0] | codes[1] | codes[2]
    sides = [(LEFT, "SlopeLeft", 0, 1), (RIGHT, "SlopeRight", 0, -1), (TOP, "SlopeTop", 1, 1),
             (BOTTOM, "SlopeBottom", 1, -1)]
    for code, slope, axis, sign in sides:
        if any_code & code:
            dist = [c.p[2] * f32(frame[slope]) + f32(sign) * c.p[axis] for c in poly]
            poly = clip(poly, dist)
            if not poly:
                return
    polygon = []
    for c in poly:
        x, y = project(frame, c.p)
        x = clamp_screen(x, f32(frame["FloatX"]))
        y = clamp_screen(y, f32(frame["FloatY"]))
        polygon.append([float(x), float(y), float(c.p[2]), float(c.u), float(c.v)] +
                       [float(k) for k in c.light[:3]] + [float(k) for k in c.fog])
    out.append({"Corners": polygon, "PolyFlags": (flags | 0x2000000) & 0xFFFFFFFF})


def view_codes(frame, verts):
    """The out-code of each vertex, and the AND of them all (0x3C for none)."""
    codes = [outcode(frame, v) for v in verts]
    all_out = 0x3C
    for c in codes:
        all_out &= c
    return codes, all_out


def vertex_mesh(case, out):
    frame, flags = case["Frame"], case["Flags"]
    verts = [np.array(v, dtype=f32) for v in case["Verts"]]
    codes, all_out = view_codes(frame, verts)
    if all_out:
        return
    unlit = case["Unlit"]
    us, vs = f32(case["UScale"]), f32(case["VScale"])
    mirror = f32(frame["Mirror"])
    for tri in case["Tris"]:
        idx = tri["V"]
        a, b, c = (verts[i] for i in idx)
        n = cross(a - b, c - a)
        if codes[idx[0]] & codes[idx[1]] & codes[idx[2]]:
            continue
        tflags = flags | tri["Flags"]
        if (tflags & 0x4101) == 0x4000 and not dot(n, a) * mirror < 0:
            continue
        if tri["Flags"] & 1:
            continue
        corners = [Corner(verts[i], unlit + [0], [0, 0, 0, 0], f32(tri["U"][k]) * us, f32(tri["Vt"][k]) * vs)
                   for k, i in enumerate(idx)]
        draw_triangle(frame, corners, [codes[i] for i in idx], tflags, out)


def lod_mesh(case, out):
    frame, flags = case["Frame"], case["Flags"]
    count = case["Count"]
    verts = [np.array(v, dtype=f32) for v in case["Verts"][:count]]
    codes, all_out = view_codes(frame, verts)
    if all_out:
        return
    wedges, collapse = case["Wedges"], case["CollapseWedges"]

    def resolve(w):
        while wedges[w][0] >= count:
            w = collapse[w]
        return wedges[w]

    unlit = case["Unlit"]
    us, vs = f32(case["UScale"]), f32(case["VScale"])
    mirror = f32(frame["Mirror"])
    lod_used = count != case["Full"]
    for face, level in zip(case["Faces"], case["FaceLevels"]):
        if lod_used and level > count:
            continue
        w = [resolve(k) for k in face]
        a, b, c = (verts[x[0]] for x in w)
        n = cross(a - b, c - a)
        if codes[w[0][0]] & codes[w[1][0]] & codes[w[2][0]]:
            continue
        if not dot(n, a) * mirror < 0:
            continue
        corners = [Corner(verts[x[0]], unlit + [0], [0, 0, 0, 0], f32(x[1]) * us, f32(x[2]) * vs) for x in w]
        draw_triangle(frame, corners, [codes[x[0]] for x in w], flags, out)


def main():
    with open(sys.argv[1]) as f:
        case = json.load(f)
    out = []
    (lod_mesh if "Faces" in case else vertex_mesh)(case, out)
    for poly in out:
        fields = [str(poly["PolyFlags"]), str(len(poly["Corners"]))]
        for corner in poly["Corners"]:
            fields += ["%.9g" % x for x in corner]
        print(" ".join(fields))


if __name__ == "__main__":
    main()
