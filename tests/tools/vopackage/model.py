"""The BSP model's stored form: node and surface records, and the layout of packages up to
version 61, where the model's big arrays live in database objects.

A model's export data after its tagged values (the "raw" item of a dump) is read into its
fields, each kept with the bytes it came from, so that a model can be written again in the
other layout without this module knowing every record."""

import struct

from .codec import Cursor, encode_packed

LAST_DATABASE_VERSION = 61
FLIP = 0x40000000


def packed(cursor):
    return cursor.packed()[0]


def read_node(c):
    plane = [c.float32() for _ in range(4)]
    zone_mask = struct.unpack("<Q", c.take(8, "zone mask"))[0]
    flags = c.byte()
    links = [packed(c) for _ in range(7)]
    back_zone, front_zone, vertices = c.byte(), c.byte(), c.byte()
    back_leaf, front_leaf = c.int32(), c.int32()
    return {"plane": plane, "zone_mask": zone_mask, "flags": flags, "vert_pool": links[0],
            "surf": links[1], "back": links[2], "front": links[3], "coplanar": links[4],
            "collision_bound": links[5], "render_bound": links[6], "back_zone": back_zone,
            "front_zone": front_zone, "vertices": vertices, "back_leaf": back_leaf,
            "front_leaf": front_leaf}


def read_surf(c):
    texture = packed(c)
    flags = c.uint32()
    indices = [packed(c) for _ in range(6)]
    pan_u, pan_v = struct.unpack("<hh", c.take(4, "panning"))
    actor = packed(c)
    return {"texture": texture, "flags": flags, "base_point": indices[0], "normal": indices[1],
            "texture_u": indices[2], "texture_v": indices[3], "light_map": indices[4],
            "brush_poly": indices[5], "pan_u": pan_u, "pan_v": pan_v, "actor": actor}


def read_vector(c):
    return [c.float32() for _ in range(3)]


def read_vert(c):
    return [packed(c), packed(c)]


def read_zone(c):
    return [packed(c)] + list(struct.unpack("<QQ", c.take(16, "zone")))


def read_array(c, read_item):
    return [read_item(c) for _ in range(packed(c))]


class Field:
    """One field of a model: its value and the bytes it was read from."""

    def __init__(self, cursor, read):
        start = cursor.pos
        self.value = read(cursor)
        self.raw = cursor.data[start:cursor.pos]


def read_model(raw, version):
    """The fields of a model's data after its tagged values, in stored order."""
    c = Cursor(raw)
    fields = {"box": Field(c, lambda c: c.take(25, "box")),
              "sphere": Field(c, lambda c: c.take(16 if version > LAST_DATABASE_VERSION else 12, "sphere"))}
    if version > LAST_DATABASE_VERSION:
        fields["vectors"] = Field(c, lambda c: read_array(c, read_vector))
        fields["points"] = Field(c, lambda c: read_array(c, read_vector))
        fields["nodes"] = Field(c, lambda c: read_array(c, read_node))
        fields["surfs"] = Field(c, lambda c: read_array(c, read_surf))
        fields["verts"] = Field(c, lambda c: read_array(c, read_vert))
        fields["shared_sides"] = Field(c, lambda c: c.int32())
        fields["num_zones"] = Field(c, lambda c: c.int32())
        fields["zones"] = Field(c, lambda c: [read_zone(c) for _ in range(fields["num_zones"].value)])
    else:
        fields["databases"] = Field(c, lambda c: [packed(c) for _ in range(5)])
    fields["polys"] = Field(c, packed)
    fields["rest"] = Field(c, lambda c: c.take(c.end - c.pos - 8, "light maps to lights"))
    if version <= LAST_DATABASE_VERSION:
        fields["rest"].raw, dropped = fields["rest"].raw[:-2], fields["rest"].raw[-2:]
    fields["root_outside"] = Field(c, lambda c: c.int32())
    fields["saved_word"] = Field(c, lambda c: c.int32())
    return fields


def database_bodies(fields):
    """The data (after the tagged values) of the five database objects of an old package:
    vectors, points, nodes, surfaces and vertices, from a model read at version 62 or later."""
    def items(name):
        array = fields[name].raw
        count, minimal = Cursor(array).packed()
        head = len(encode_packed(count))
        return struct.pack("<ii", count, count) + array[head:]
    zones = encode_packed(fields["num_zones"].value) + fields["zones"].raw
    verts = items("verts") + encode_packed(fields["shared_sides"].value)
    return [items("vectors"), items("points"), items("nodes") + zones, items("surfs"), verts]


def model_body_61(fields, databases):
    """A model's data at version 61: database references (export numbers) in place of the
    arrays, the sphere without its radius, and the two dropped references."""
    sphere = fields["sphere"].raw[:12]
    refs = b"".join(encode_packed(index) for index in databases)
    return (fields["box"].raw + sphere + refs + fields["polys"].raw + fields["rest"].raw +
            encode_packed(0) + encode_packed(0) + fields["root_outside"].raw + fields["saved_word"].raw)


def node_line(index, node):
    return "node %d %s %d %d %d %d %d %d %d %d %d %d %d %d %d %d" % (
        index, " ".join("%.9g" % v for v in node["plane"]), node["zone_mask"], node["flags"],
        node["vert_pool"], node["surf"], node["back"], node["front"], node["coplanar"],
        node["collision_bound"], node["render_bound"], node["back_zone"], node["front_zone"],
        node["vertices"], node["back_leaf"], node["front_leaf"])


def surf_line(index, surf):
    return "surf %d %d %d %d %d %d %d %d %d %d" % (
        index, surf["flags"], surf["base_point"], surf["normal"], surf["texture_u"],
        surf["texture_v"], surf["light_map"], surf["brush_poly"], surf["pan_u"], surf["pan_v"])
