"""Builds a package file from a declarative description (a dict, read from JSON).

    {
      "version": 73,                     FileVersion (61, 63, 67, 73 ...)
      "package_flags": 1,
      "guid": [a, b, c, d],              version 68 and up
      "generations": [[exports, names], "current"],  version 68 and up; "current" is
                                         {ExportCount, NameCount}, the default list
      "heritage": [[a, b, c, d], ...],   below 68; the last GUID is the package's
      "names": ["None", {"text": "Foo", "flags": 458768, "stored_count": 99}],
      "imports": [{"class_package": "Core", "class_name": "Package", "outer": 0,
                   "name": "Core"}],
      "exports": [{"class": -2, "super": 0, "outer": 0, "name": "Thing", "flags": 4,
                   "properties": [tag, ...]          shorthand for data [{"properties": ...}]
                   "data": [item, ...],              the export's serial data, in order
                   "override": {"serial_size": n, "serial_offset": n}}],
                                         written instead of the real values
      "schema": {"structs": {"MyStruct": ["int", "str"]}, "arrays": {"Prop": "int"}},
      "override": {"NameCount": 9, ...}, summary fields written instead of the real ones
                                         (the fields of `SUMMARY_FIELDS`, GenerationCount,
                                         HeritageCount, HeritageOffset)
      "region_order": ["names", "data", "imports", "exports"],
      "truncate": n, "append": "hex"     cut the file to n bytes / add bytes at its end
    }

Names anywhere may be texts or raw name-table indices (ints, written unchecked). Texts
missing from "names" are appended in order of first use (tables first, then export data)
with flags 0x00070010 (written, kept in every run context). Object fields are package
indices: 0 none, N > 0 export N-1, N < 0 import -N-1.

Serial data items (one key each, plus options):
    {"properties": [tag, ...], "terminated": true}   tagged values ending with None
    {"state_frame": {"node": 0, "state_node": 0, "probe_mask": 0, "latent_action": 0,
                     "code": -1}}                     code only stored when node is not 0
    {"lazy_array": {"type": "int", "values": [...]} or {"raw": hex, "count": n},
                    "skip_offset": n}                 skip offset from version 62 on
    {"raw": hex} {"byte": n} {"int32": n} {"uint32": n} {"float": x} {"packed": n}
    {"name": text} {"object": n} {"string": text}
Tags are described in `tags.encode_tag`.
"""

import struct

from . import tags as tagcodec
from .codec import (encode_float, encode_fstring, encode_int32, encode_name_entry,
                    encode_packed, encode_uint32)

PACKAGE_TAG = 0x9E2A83C1
DEFAULT_NAME_FLAGS = 0x00070010
FIRST_GENERATIONS_VERSION = 68
FIRST_LAZY_OFFSET_VERSION = 62
WRITER_ORDER = ["names", "data", "imports", "exports"]
SUMMARY_FIELDS = ["Tag", "FileVersion", "PackageFlags", "NameCount", "NameOffset",
                  "ExportCount", "ExportOffset", "ImportCount", "ImportOffset"]


class Namer:
    """The name table under construction."""

    def __init__(self, declared, schema):
        self.entries = []
        self.schema = schema
        # The first position of each text: a package of 200,000 exports has as many names,
        # which a search of the list for each took hours to place.
        self.positions = {}
        for entry in declared:
            if isinstance(entry, str):
                entry = {"text": entry}
            self.positions.setdefault(entry["text"], len(self.entries))
            self.entries.append({"flags": DEFAULT_NAME_FLAGS, **entry})

    def index(self, name):
        if isinstance(name, int):
            return name
        if name not in self.positions:
            self.positions[name] = len(self.entries)
            self.entries.append({"text": name, "flags": DEFAULT_NAME_FLAGS})
        return self.positions[name]


class DataBuilder:
    """Serial data of one export. Lazy-array skip offsets are absolute, so they are kept
    as fix-ups relative to the data's start until the data's place in the file is known."""

    def __init__(self, version, namer):
        self.version = version
        self.namer = namer
        self.bytes = bytearray()
        self.fixups = []  # (position in data, target relative to data start, or None)

    def add(self, item):
        kind = next(iter(item))
        if kind == "properties":
            self.bytes += tagcodec.encode_properties(item["properties"], self.namer,
                                                     item.get("terminated", True))
        elif kind == "state_frame":
            self.add_state_frame(item["state_frame"])
        elif kind == "lazy_array":
            self.add_lazy_array(item["lazy_array"])
        else:
            self.bytes += self.scalar(kind, item[kind])

    def scalar(self, kind, value):
        forms = {
            "raw": lambda: bytes.fromhex(value), "byte": lambda: bytes([value & 0xFF]),
            "int32": lambda: encode_int32(value), "uint32": lambda: encode_uint32(value),
            "float": lambda: encode_float(value), "packed": lambda: encode_packed(value),
            "object": lambda: encode_packed(value),
            "name": lambda: encode_packed(self.namer.index(value)),
            "string": lambda: encode_fstring(value),
        }
        if kind not in forms:
            raise ValueError("unknown serial data item %r" % kind)
        return forms[kind]()

    def add_state_frame(self, frame):
        node = frame.get("node", 0)
        self.bytes += encode_packed(node) + encode_packed(frame.get("state_node", 0))
        self.bytes += struct.pack("<Q", frame.get("probe_mask", 0xFFFFFFFFFFFFFFFF))
        self.bytes += encode_int32(frame.get("latent_action", 0))
        if node != 0:
            self.bytes += encode_packed(frame.get("code", -1))

    def add_lazy_array(self, lazy):
        if "raw" in lazy:
            elements = bytes.fromhex(lazy["raw"])
            count = lazy["count"]
        else:
            elements = b"".join(tagcodec.encode_value(lazy["type"], v, self.namer)
                                for v in lazy["values"])
            count = lazy.get("count", len(lazy["values"]))
        body = encode_packed(count) + elements
        if self.version >= FIRST_LAZY_OFFSET_VERSION:
            target = len(self.bytes) + 4 + len(body)
            self.fixups.append((len(self.bytes), lazy.get("skip_offset"), target))
            self.bytes += b"\0\0\0\0"
        self.bytes += body

    def placed_at(self, offset):
        data = bytearray(self.bytes)
        for position, forced, target in self.fixups:
            value = forced if forced is not None else offset + target
            data[position:position + 4] = encode_int32(value)
        return bytes(data)


def export_items(export):
    if "data" in export:
        return export["data"]
    if "properties" in export:
        return [{"properties": export["properties"]}]
    return []


def generations_of(desc, export_count, name_count):
    """The generation records; the entry "current" stands for {ExportCount, NameCount}."""
    listed = desc.get("generations", ["current"])
    return [[export_count, name_count] if g == "current" else g for g in listed]


def rewrite_description(package, version):
    """The description of a package that was read (`reader.read_package`), for writing it
    again at `version`: what the reader derived is dropped, tables and data are kept."""
    desc = package.to_json()
    if version < FIRST_GENERATIONS_VERSION:
        desc["heritage"] = [desc.pop("guid")]
    desc["version"] = version
    for key in ("generations", "summary", "file_size", "faults"):
        desc.pop(key, None)
    for entry in desc["imports"]:
        entry.pop("path", None)
    for export in desc["exports"]:
        for key in ("serial_size", "serial_offset", "path", "class_path"):
            export.pop(key, None)
    return desc


def build(desc):
    """Returns the bytes of the package that `desc` describes."""
    return PackageBuilder(desc).build()


class PackageBuilder:
    def __init__(self, desc):
        self.desc = desc
        self.version = desc.get("version", 73)
        self.namer = Namer(desc.get("names", []), desc.get("schema", {}))
        self.imports = desc.get("imports", [])
        self.exports = desc.get("exports", [])
        self.heritage = [tuple(guid) for guid in desc.get("heritage", [])]
        self.order = list(desc.get("region_order", WRITER_ORDER))
        if self.version < FIRST_GENERATIONS_VERSION and "heritage" not in self.order:
            self.order.insert(0, "heritage")
        # Table names first, so that they take the first indices after the declared ones.
        for entry in self.imports:
            for key in ("class_package", "class_name", "name"):
                self.namer.index(entry[key])
        for entry in self.exports:
            self.namer.index(entry["name"])
        self.datas = []
        for entry in self.exports:
            builder = DataBuilder(self.version, self.namer)
            for item in export_items(entry):
                builder.add(item)
            self.datas.append(builder)

    def build(self):
        offsets = self.layout()
        regions = [self.region_bytes(region, offsets) for region in self.order]
        data = self.summary_bytes(offsets) + b"".join(regions)
        if "truncate" in self.desc:
            data = data[:self.desc["truncate"]]
        return data + bytes.fromhex(self.desc.get("append", ""))

    def layout(self):
        """Offsets of every region and of each export's data. The export table holds the
        data offsets, whose packed sizes move what follows; the layout settles as soon as
        two passes agree."""
        offsets = {"data": [0] * len(self.exports)}
        while True:
            position = self.summary_size()
            placed = {}
            for region in self.order:
                if region == "data":
                    placed["data"] = []
                    for builder in self.datas:
                        placed["data"].append(position)
                        position += len(builder.bytes)
                else:
                    placed[region] = position
                    position += len(self.region_bytes(region, offsets))
            if placed == offsets:
                return offsets
            offsets = placed

    def summary_size(self):
        if self.version >= FIRST_GENERATIONS_VERSION:
            return 36 + 16 + 4 + 8 * len(generations_of(self.desc, 0, 0))
        return 36 + 8

    def region_bytes(self, region, offsets):
        if region == "names":
            return b"".join(encode_name_entry(e["text"], e["flags"], self.version,
                                              e.get("stored_count"))
                            for e in self.namer.entries)
        if region == "imports":
            return b"".join(self.import_bytes(e) for e in self.imports)
        if region == "exports":
            return b"".join(self.export_bytes(e, len(b.bytes), at)
                            for e, b, at in zip(self.exports, self.datas, offsets["data"]))
        if region == "data":
            return b"".join(b.placed_at(at) for b, at in zip(self.datas, offsets["data"]))
        if region == "heritage":
            return b"".join(struct.pack("<4I", *guid) for guid in self.heritage)
        raise ValueError("unknown region %r" % region)

    def import_bytes(self, entry):
        return (encode_packed(self.namer.index(entry["class_package"])) +
                encode_packed(self.namer.index(entry["class_name"])) +
                encode_int32(entry.get("outer", 0)) +
                encode_packed(self.namer.index(entry["name"])))

    def export_bytes(self, entry, data_size, data_offset):
        forced = entry.get("override", {})
        size = forced.get("serial_size", data_size)
        out = (encode_packed(entry.get("class", 0)) + encode_packed(entry.get("super", 0)) +
               encode_int32(entry.get("outer", 0)) +
               encode_packed(self.namer.index(entry["name"])) +
               encode_uint32(entry.get("flags", 0)) + encode_packed(size))
        if size != 0:
            out += encode_packed(forced.get("serial_offset", data_offset))
        return out

    def summary_bytes(self, offsets):
        name_count, export_count = len(self.namer.entries), len(self.exports)
        fields = {
            "Tag": PACKAGE_TAG, "FileVersion": self.version,
            "PackageFlags": self.desc.get("package_flags", 0),
            "NameCount": name_count, "NameOffset": offsets.get("names", 0),
            "ExportCount": export_count, "ExportOffset": offsets.get("exports", 0),
            "ImportCount": len(self.imports), "ImportOffset": offsets.get("imports", 0),
        }
        overrides = self.desc.get("override", {})
        fields.update({k: v for k, v in overrides.items() if k in fields})
        out = b"".join(encode_uint32(fields[name]) for name in SUMMARY_FIELDS)
        if self.version >= FIRST_GENERATIONS_VERSION:
            generations = generations_of(self.desc, export_count, name_count)
            out += struct.pack("<4I", *self.desc.get("guid", [0, 0, 0, 0]))
            out += encode_uint32(overrides.get("GenerationCount", len(generations)))
            out += b"".join(struct.pack("<ii", *g) for g in generations)
        else:
            out += encode_uint32(overrides.get("HeritageCount", len(self.heritage)))
            out += encode_uint32(overrides.get("HeritageOffset", offsets.get("heritage", 0)))
        return out
