#!/usr/bin/env python3
"""Writes and reads skeletal mesh blocks, written from the block's layout tables alone.

A mesh is a dict of plain values. `write_mesh(mesh, version)` lays it out as the block of
that data version (the fields an old layout lacks are left out, dropped fields are written as
zeros); `read_mesh(data)` parses a block of the newest layout and checks that it ends where
the data ends.

    y3d_mesh.py fixture VERSION OUT      the test fixture in the layout of VERSION
    y3d_mesh.py fixture-extra-info VERSION OUT   the same with an animation info more than
                                                 there are vertex animations
    y3d_mesh.py default-mesh OUT         a default mesh in the newest layout
    y3d_mesh.py default-bone OUT         a default bone in the newest layout
    y3d_mesh.py bench VERTICES KEYS OUT  a large mesh for the read benchmark
    y3d_mesh.py parse FILE               reads a newest-layout block and prints its outline
"""
import json
import struct
import sys

NEWEST = 22
IDENTITY = [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0]
JOINT = 0.5235988


class Writer:
    def __init__(self):
        self.parts = []

    def i32(self, v):
        self.parts.append(struct.pack("<i", v))

    def u32(self, v):
        self.parts.append(struct.pack("<I", v))

    def u16(self, v):
        self.parts.append(struct.pack("<H", v))

    def f32(self, v):
        self.parts.append(struct.pack("<f", v))

    def floats(self, values):
        for v in values:
            self.f32(v)

    def string(self, text):
        data = text.encode("latin-1")
        self.parts.append(struct.pack("<h", len(data)) + data)

    def array(self, items, write_item, grow_by):
        self.i32(len(items))
        self.i32(len(items))
        self.i32(grow_by)
        for item in items:
            write_item(item)

    def transform(self, t):
        matrix, flags = t
        self.floats(matrix)
        self.i32(flags)

    def data(self):
        return b"".join(self.parts)


def identity():
    return (IDENTITY, 7)


def default_bone():
    return {"name": "", "groups": [0], "positions": [], "weights": [], "indices": [],
            "aux": identity(), "bind": identity(), "tracks": [], "children": [],
            "cylinder": (identity(), 1.0e38, -1.0e38, 0.0, 0.0),
            "limits": [-JOINT, JOINT] * 3, "fx_slots": [], "fx_targets": []}


def default_mesh():
    return {"name": "", "vertex_count": 0, "key_scale": 1.0, "textures": [], "materials": [],
            "triangles": [], "tri_vertices": [], "tex_coords": [], "anim_infos": [], "mesh_anims": [],
            "skin_anims": [], "fx_verts": [], "root": default_bone(), "groups": ["FullBody"],
            "events": [], "ik_chains": [], "attach_points": [], "alt_meshes": [], "presets": [],
            "anim_scale": 1.0}


def quat_to_compressed(q):
    def step(v, scale, top):
        return min(max(int(round((v + 1) * scale)), 0), top)
    x, y, z, w = q
    return step(x, 1023, 2046) | step(y, 1023, 2046) << 11 | step(z, 511, 1022) << 22, step(w, 32767, 65534)


def unpack(p):
    x = p & 0x7FF
    y = (p >> 11) & 0x7FF
    z = (p >> 22) & 0x3FF
    return (x - 2048 if x >= 1024 else x, y - 2048 if y >= 1024 else y, z - 1024 if z >= 512 else z)


def pack(x, y, z):
    return struct.unpack("<i", struct.pack("<I", (x & 0x7FF) | (y & 0x7FF) << 11 | (z & 0x3FF) << 22))[0]


def key_bounds(packed):
    if not packed:
        return [1e30] * 3 + [-1e30] * 3
    points = [unpack(p) for p in packed]
    return [min(p[i] for p in points) for i in range(3)] + [max(p[i] for p in points) for i in range(3)]


def write_mesh(mesh, version):
    w = Writer()
    v = version

    def vertex_key(key):
        w.f32(key["time"])
        w.array(key["packed"], w.i32, 1)
        if v >= 8:
            w.array(key["fx_positions"], w.floats, 64)
        if v >= 3:
            w.floats(key_bounds(key["packed"]))

    def material(m):
        if v <= 4:
            w.string(m["name"])
            w.string(m["group"])
            w.i32(m["tex_value"])
        else:
            w.i32(m["texture"])
        w.i32(m["param1"])
        w.i32(m["param2"])
        w.string(m["label"])
        if v >= 6:
            w.i32(m["param3"])

    def skin_anim(s):
        w.i32(s["attach_point"])
        w.array(s["vertices"], w.i32, 64)
        if v >= 21:
            w.array(s["keys"], lambda k: (w.f32(k["time"]), w.array(k["positions"], w.floats, 64)), 5)
        else:
            # Older skin keys were vertex keys: positions in whole key units, packed.
            old = [{"time": k["time"], "packed": [pack(*map(int, p)) for p in k["positions"]],
                    "fx_positions": []} for k in s["keys"]]
            w.array(old, vertex_key, 5)

    def rot_key(k):
        w.f32(k["time"])
        if v >= 17:
            word, ww = quat_to_compressed(k["quat"])
            w.u32(word)
            w.u16(ww)
        else:
            w.floats(k["quat"])

    def track(t):
        w.array(t["pos"], lambda k: (w.f32(k[0]), w.floats(k[1])), 5)
        w.array(t["rot"], rot_key, 5)
        if v < 22:
            w.array([(0.5, (1.0, 1.0, 1.0))], lambda k: (w.f32(k[0]), w.floats(k[1])), 5)
        if v >= 15:
            w.i32(t["pos_constant"])
            w.i32(t["rot_constant"])
        if 15 <= v < 22:
            w.i32(99)

    def bone(b):
        w.string(b["name"])
        w.array(b["groups"], w.i32, 8)
        w.array(b["positions"], w.floats, 20)
        w.array(b["weights"], w.f32, 20)
        w.array(b["indices"], w.i32, 20)
        w.transform(b["aux"])
        w.transform(b["bind"])
        w.array(b["tracks"], track, 10)
        w.array(b["children"], bone, 4)
        transform, zmin, zmax, radius, zvalue = b["cylinder"]
        w.transform(transform)
        w.floats([zmin, zmax, radius])
        if v >= 9:
            w.f32(zvalue)
        w.floats(b["limits"])
        if v >= 16:
            w.array(b["fx_slots"], w.i32, 1)
            w.array(b["fx_targets"], w.i32, 1)

    w.string(mesh["name"])
    w.i32(mesh["vertex_count"])
    w.f32(mesh["key_scale"])
    if 4 <= v <= 17:
        w.floats([7.0, 8.0, 9.0])
    if v >= 5:
        w.array(mesh["textures"], lambda t: (w.string(t[0]), w.string(t[1]), w.i32(t[2])), 64)
    w.array(mesh["materials"], material, 4)
    w.array(mesh["triangles"], lambda t: [w.i32(x) for x in t], 100)
    w.array(mesh["tri_vertices"], lambda t: [w.i32(x) for x in t], 100)
    w.array(mesh["tex_coords"], w.floats, 100)
    w.array(mesh["anim_infos"], lambda a: (w.string(a[0]), w.f32(a[1]), w.i32(a[2]), w.string(a[3])), 4)
    w.array(mesh["mesh_anims"], lambda keys: w.array(keys, vertex_key, 5), 4)
    if v >= 7:
        w.array(mesh["skin_anims"], skin_anim, 4)
    if v >= 8:
        w.i32(1)
        w.array(mesh["fx_verts"], w.i32, 64)
    bone(mesh["root"])
    w.array(mesh["groups"], w.string, 10)
    if v >= 2:
        w.array(mesh["events"], lambda e: (w.string(e[0]), w.string(e[1]), w.string(e[2]), w.i32(e[3])), 10)

    def ik_chain(c):
        for text in c["names"]:
            w.string(text)
        w.transform(c["effector"])
        w.array(c["steps"], lambda s: (w.string(s[0]), w.i32(s[1])), 10)
        w.i32(c["iterations"])
        w.f32(c["tolerance"])

    w.array(mesh["ik_chains"], ik_chain, 10)
    w.array(mesh["attach_points"], lambda a: (w.string(a[0]), w.i32(a[1]), w.i32(a[2]), w.transform(a[3])), 5)
    if v >= 11:
        w.array(mesh["alt_meshes"], w.string, 5)
    if 13 <= v <= 17:
        w.i32(123)
    if v >= 14:
        w.array(mesh["presets"], lambda p: (w.string(p[0]), w.transform(p[1])), 4)
    if v >= 19:
        w.f32(mesh["anim_scale"])
    return w.data()


def fixture_mesh(version=NEWEST):
    """Five vertices, two triangles whose corners name vertices 1, 2, 3 and 2, 3, 4, every part filled.

    Older layouts store a track's second flag as 3, which reads as true as any value but 0
    does; the newest stores 1, as the library's writer does."""
    mesh = default_mesh()
    mesh.update(name="Fixture", vertex_count=5, key_scale=2.0)
    mesh["textures"] = [("Skin", "Body", 7)]
    mesh["materials"] = [{"name": "Mat%d" % i, "group": "Group%d" % i, "tex_value": 10 + i, "texture": 0,
                          "param1": i, "param2": -i, "label": "Label%d" % i, "param3": 5} for i in range(3)]
    mesh["triangles"] = [(1, 2, 3, 0), (2, 3, 4, 1)]
    mesh["tri_vertices"] = [(i, 100 + i) for i in range(5)]
    mesh["tex_coords"] = [(0.0, 0.5), (1.0, 0.25)]
    mesh["anim_infos"] = [("Walk", 1.5, 1, "NOGROUP")]
    packed = [[pack(i, -i, 2 * i + k) for i in range(5)] for k in range(2)]
    mesh["mesh_anims"] = [[{"time": 0.5 * k, "packed": packed[k],
                            "fx_positions": [(i * 0.25, -i * 0.25, (2 * i + k) * 0.5) for i in (1, 2, 3, 4)]}
                           for k in range(2)]]
    mesh["skin_anims"] = [{"attach_point": 1, "vertices": [0, 3],
                           "keys": [{"time": 0.25, "positions": [(1.0, -2.0, 3.0), (-4.0, 5.0, -6.0)]}]}]
    mesh["fx_verts"] = [1, 2, 3, 4]
    child = default_bone()
    child.update(name="Child", groups=[0, 1], positions=[(1.0, 2.0, 3.0), (4.0, 5.0, 6.0)],
                 weights=[1.0, 0.5], indices=[2, 3], fx_slots=[0, 1], fx_targets=[1, 2],
                 bind=([1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0], 6))
    child["cylinder"] = (identity(), -1.0, 1.0, 0.5, 0.75)
    root = mesh["root"]
    root.update(name="Root", children=[child])
    root["tracks"] = [{"pos": [(0.0, (1.0, 2.0, 3.0))], "rot": [{"time": 0.0, "quat": (0.0, 0.0, 0.0, 1.0)}],
                       "pos_constant": 1, "rot_constant": 1 if version >= NEWEST else 3}]
    mesh["groups"] = ["FullBody", "Upper"]
    mesh["events"] = [("Step", "Arg", "", 4)]
    mesh["ik_chains"] = [{"names": ("Arm", "Root", "Child"), "effector": identity(), "steps": [("Child", 1)],
                          "iterations": 3, "tolerance": 0.5}]
    mesh["attach_points"] = [("Hand", 1, 0, identity()), ("Head", 1, 1, identity())]
    mesh["alt_meshes"] = ["OtherMesh"]
    mesh["presets"] = [("Hold", identity())]
    mesh["anim_scale"] = 0.5
    return mesh


def bench_mesh(vertices, keys):
    mesh = default_mesh()
    mesh.update(name="Bench", vertex_count=vertices)
    mesh["anim_infos"] = [("Run", 1.0, 1, "NOGROUP")]
    packed = [pack(i % 1000, -(i % 900), i % 500) for i in range(vertices)]
    mesh["mesh_anims"] = [[{"time": k / keys, "packed": packed, "fx_positions": []} for k in range(keys)]]
    return mesh


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, fmt):
        values = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += struct.calcsize(fmt)
        return values

    def i32(self):
        return self.take("<i")[0]

    def f32(self):
        return self.take("<f")[0]

    def string(self):
        (length,) = self.take("<h")
        assert 0 <= length <= len(self.data) - self.pos, "bad string length"
        text = self.data[self.pos:self.pos + length].decode("latin-1")
        self.pos += length
        return text

    def array(self, read_item):
        count, again, grow_by = self.take("<iii")
        assert count == again and count >= 0, "bad array header"
        return [read_item() for _ in range(count)]

    def transform(self):
        return list(self.take("<12f")), self.i32()


def read_mesh(data):
    r = Reader(data)

    def vertex_key():
        return {"time": r.f32(), "packed": r.array(r.i32), "fx_positions": r.array(lambda: r.take("<3f")),
                "bounds": r.take("<6f")}

    def bone():
        b = {"name": r.string(), "groups": r.array(r.i32), "positions": r.array(lambda: r.take("<3f")),
             "weights": r.array(r.f32), "indices": r.array(r.i32), "aux": r.transform(), "bind": r.transform(),
             "tracks": r.array(lambda: {"pos": r.array(lambda: r.take("<4f")), "rot": r.array(lambda: r.take("<fIH")),
                                        "flags": r.take("<ii")}),
             "children": r.array(bone), "cylinder": (r.transform(), r.take("<4f")), "limits": r.take("<6f"),
             "fx_slots": r.array(r.i32), "fx_targets": r.array(r.i32)}
        return b

    m = {"name": r.string(), "vertex_count": r.i32(), "key_scale": r.f32()}
    m["textures"] = r.array(lambda: (r.string(), r.string(), r.i32()))
    m["materials"] = r.array(lambda: (r.i32(), r.i32(), r.i32(), r.string(), r.i32()))
    m["triangles"] = r.array(lambda: r.take("<4i"))
    m["tri_vertices"] = r.array(lambda: r.take("<2i"))
    m["tex_coords"] = r.array(lambda: r.take("<2f"))
    m["anim_infos"] = r.array(lambda: (r.string(), r.f32(), r.i32(), r.string()))
    m["mesh_anims"] = r.array(lambda: r.array(vertex_key))
    m["skin_anims"] = r.array(lambda: (r.i32(), r.array(r.i32),
                                       r.array(lambda: (r.f32(), r.array(lambda: r.take("<3f"))))))
    m["fx_unique"] = r.i32()
    m["fx_verts"] = r.array(r.i32)
    m["root"] = bone()
    m["groups"] = r.array(r.string)
    m["events"] = r.array(lambda: (r.string(), r.string(), r.string(), r.i32()))
    m["ik_chains"] = r.array(lambda: (r.string(), r.string(), r.string(), r.transform(),
                                      r.array(lambda: (r.string(), r.i32())), r.i32(), r.f32()))
    m["attach_points"] = r.array(lambda: (r.string(), r.i32(), r.i32(), r.transform()))
    m["alt_meshes"] = r.array(r.string)
    m["presets"] = r.array(lambda: (r.string(), r.transform()))
    m["anim_scale"] = r.f32()
    assert r.pos == len(data), "block ends at %d of %d bytes" % (r.pos, len(data))
    return m


def bone_names(b, depth=0):
    return [("  " * depth) + b["name"]] + [n for c in b["children"] for n in bone_names(c, depth + 1)]


def outline(m):
    return {"name": m["name"], "vertex_count": m["vertex_count"], "anim_scale": m["anim_scale"],
            "textures": [t[0] for t in m["textures"]], "material_textures": [x[0] for x in m["materials"]],
            "fx_verts": m["fx_verts"], "groups": m["groups"], "bones": bone_names(m["root"]),
            "mesh_keys": [len(a) for a in m["mesh_anims"]],
            "fx_positions": [[len(k["fx_positions"]) for k in a] for a in m["mesh_anims"]],
            "skin_keys": [[len(k[1]) for k in s[2]] for s in m["skin_anims"]],
            "track_flags": [t["flags"] for t in m["root"]["tracks"]]}


# Where the root bone begins in a newest-layout block of a default mesh: the header, the
# eight arrays before the FX list, and the FX list.
DEFAULT_BONE_START = 10 + 8 * 12 + 16
DEFAULT_BONE_SIZE = 298


def main(argv):
    command = argv[1]
    if command == "fixture":
        data = write_mesh(fixture_mesh(int(argv[2])), int(argv[2]))
        out = argv[3]
    elif command == "fixture-extra-info":
        mesh = fixture_mesh(int(argv[2]))
        mesh["anim_infos"].append(("Extra", 1.0, 2, "NOGROUP"))
        data, out = write_mesh(mesh, int(argv[2])), argv[3]
    elif command == "default-mesh":
        data, out = write_mesh(default_mesh(), NEWEST), argv[2]
    elif command == "default-bone":
        mesh = write_mesh(default_mesh(), NEWEST)
        data, out = mesh[DEFAULT_BONE_START:DEFAULT_BONE_START + DEFAULT_BONE_SIZE], argv[2]
    elif command == "bench":
        data, out = write_mesh(bench_mesh(int(argv[2]), int(argv[3])), NEWEST), argv[4]
    elif command == "parse":
        with open(argv[2], "rb") as f:
            print(json.dumps(outline(read_mesh(f.read()))))
        return 0
    else:
        print(__doc__)
        return 2
    with open(out, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
