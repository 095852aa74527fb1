"""The stored form of vertex meshes and level-of-detail meshes, read from a mesh's export data
after its tagged values (the "raw" item of a dump).

Lazy arrays carry, from version 62, the absolute file position of their end in front of
them; `read_mesh` checks each against where the array really ends, given the file position
of the raw bytes. Names and object references stay the package's indices."""

import struct

from .codec import Cursor, FormatError

LAZY_OFFSET_VERSION = 62
DROPPED_WORD_VERSION = 65
EXTRA_VALUES_VERSION = 66


def packed(c):
    return c.packed()[0]


def read_array(c, read_item):
    return [read_item(c) for _ in range(packed(c))]


def read_lazy(c, version, base, read_item):
    """A lazy array; its skip position, when stored, must be the file position of its end."""
    skip = c.int32("skip position") if version >= LAZY_OFFSET_VERSION else None
    items = read_array(c, read_item)
    if skip is not None and skip != base + c.pos:
        raise FormatError(c.pos, "lazy array ends at %d, its skip position says %d" % (base + c.pos, skip))
    return items


def read_box(c):
    return struct.unpack("<6fB", c.take(25, "box"))


def read_sphere(c, version):
    return [c.float32() for _ in range(4 if version > 61 else 3)]


def read_sequence(c):
    name, group = packed(c), packed(c)
    first, count = c.int32(), c.int32()
    notifies = read_array(c, lambda c: (c.float32(), packed(c)))
    return {"name": name, "group": group, "first": first, "count": count, "notifies": notifies,
            "rate": c.float32()}


def read_triangle(c):
    return struct.unpack("<3H6BIi", c.take(20, "triangle"))


def read_mesh(raw, version, base, lod):
    """The fields of a mesh; base is the file position of raw's first byte."""
    c = Cursor(raw)
    m = {"box": read_box(c), "sphere": read_sphere(c, version)}
    m["vertices"] = read_lazy(c, version, base, lambda c: c.uint32())
    m["triangles"] = read_lazy(c, version, base, read_triangle)
    m["sequences"] = read_array(c, read_sequence)
    m["connections"] = read_lazy(c, version, base, lambda c: (c.int32(), c.int32()))
    m["box2"], m["sphere2"] = read_box(c), read_sphere(c, version)
    m["links"] = read_lazy(c, version, base, lambda c: c.int32())
    m["skins"] = read_array(c, packed)
    m["skeletal"] = c.int32()
    if m["skeletal"]:
        raise FormatError(c.pos, "skeletal data is the animation library's to read")
    m["frame_boxes"] = read_array(c, read_box)
    m["frame_spheres"] = read_array(c, lambda c: read_sphere(c, version))
    words = struct.unpack("<4i6f5i", c.take(60, "fifteen words"))
    m["verts_per_frame"], m["frame_count"], m["and_flags"], m["or_flags"] = words[:4]
    m["scale"], m["origin"], m["rotation"] = words[4:7], words[7:10], words[10:13]
    m["edit_poly"], m["edit_vertex"] = words[13:15]
    if version == DROPPED_WORD_VERSION:
        c.int32("dropped word")
    m["extra"] = read_array(c, lambda c: c.int32()) if version >= EXTRA_VALUES_VERSION else []
    if lod:
        u16 = lambda c: c.uint16()  # noqa: E731
        face = lambda c: struct.unpack("<4H", c.take(8, "face"))  # noqa: E731
        m["collapse_points"] = read_array(c, u16)
        m["face_levels"] = read_array(c, u16)
        m["faces"] = read_array(c, face)
        m["collapse_wedges"] = read_array(c, u16)
        m["wedges"] = read_array(c, lambda c: struct.unpack("<HBB", c.take(4, "wedge")))
        m["materials"] = read_array(c, lambda c: struct.unpack("<Ii", c.take(8, "material")))
        m["special_faces"] = read_array(c, face)
        m["lod"] = struct.unpack("<iifffiff", c.take(32, "level-of-detail words"))
        m["remap"] = read_array(c, u16)
        m["stored_frame_verts"] = c.int32()
    if c.pos != len(raw):
        raise FormatError(c.pos, "%d bytes after the mesh" % (len(raw) - c.pos))
    return m


def mesh_lines(name, m, names, object_path):
    """The lines the engine's test prints for the same mesh."""
    text = lambda index: names[index] if 0 <= index < len(names) else str(index)  # noqa: E731
    lines = ["mesh %s %d %d %d" % (name, m["verts_per_frame"], m["frame_count"], len(m["triangles"])),
             "vertices " + " ".join("%08x" % v for v in m["vertices"])]
    for s in m["sequences"]:
        lines.append("seq %s %s %d %d %.9g" % (text(s["name"]), text(s["group"]), s["first"], s["count"],
                                               s["rate"]))
        lines += ["notify %.9g %s" % (time, text(function)) for time, function in s["notifies"]]
    lines += ["skin %s" % object_path(skin) for skin in m["skins"]]
    lines.append("extra " + " ".join(str(v) for v in m["extra"]))
    if "lod" in m:
        lines.append("lod %d %d %.9g %.9g %.9g %d %.9g %.9g" % m["lod"])
        lines.append("remap%s %d" % ("".join(" %d" % v for v in m["remap"]), m["stored_frame_verts"]))
    return lines
