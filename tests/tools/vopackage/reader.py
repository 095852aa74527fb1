"""Reads a package file into plain data, collecting every fault it meets instead of
stopping at the first one.

`read_package` gives a `Package`: the summary, the GUIDs, generations or heritage list, the
three tables with the byte range of every record, and each export's serial data split into
state frame, tagged values and the class-specific rest. `Package.to_json` is the output of
`dump`, in the same shape as the input of `writer.build`, so a dumped file can be rebuilt.
"""

import struct

from . import tags as tagcodec
from .codec import Cursor, FormatError
from .writer import FIRST_GENERATIONS_VERSION, PACKAGE_TAG, SUMMARY_FIELDS

RF_HAS_STATE_FRAME = 0x02000000
MAX_NAME_CHARACTERS = 63  # the loader's name record holds 63 characters and the terminator


class Package:
    def __init__(self, data):
        self.data = data
        self.summary = {}
        self.summary_end = 0
        self.guid = [0, 0, 0, 0]
        self.generations = []
        self.heritage = []
        self.names = []    # {"text", "flags", "start", "end"}
        self.imports = []  # {"class_package", "class_name", "outer", "name", "start", "end"}
        self.exports = []  # {"class", "super", "outer", "name", "flags", "serial_size",
                           #  "serial_offset", "start", "end", "data"}
        self.table_ranges = {}
        self.schema = {}
        self.faults = []

    def fault(self, where, message):
        self.faults.append("%s: %s" % (where, message))

    @property
    def version(self):
        return self.summary.get("FileVersion", 0)

    def name_texts(self):
        return [entry["text"] for entry in self.names]

    def name(self, index):
        """The text of a name index, or the index itself when it is out of range."""
        return self.names[index]["text"] if 0 <= index < len(self.names) else index

    def object_path(self, index, seen=()):
        """Dotted path of a package index ("Core.Object"), for reading dumps."""
        if index == 0 or index in seen:
            return None
        table = self.exports if index > 0 else self.imports
        position = index - 1 if index > 0 else ~index
        if not 0 <= position < len(table):
            return None
        entry = table[position]
        outer = self.object_path(entry["outer"], seen + (index,))
        text = str(self.name(entry["name"]))
        return outer + "." + text if outer else text

    def to_json(self):
        out = {"version": self.version, "package_flags": self.summary.get("PackageFlags", 0),
               "file_size": len(self.data), "summary": dict(self.summary)}
        if self.version >= FIRST_GENERATIONS_VERSION:
            out["guid"] = self.guid
            out["generations"] = self.generations
        else:
            out["heritage"] = self.heritage
            out["guid"] = self.guid
        out["names"] = [{"text": e["text"], "flags": e["flags"]} for e in self.names]
        out["imports"] = [{"class_package": self.name(e["class_package"]),
                           "class_name": self.name(e["class_name"]), "outer": e["outer"],
                           "name": self.name(e["name"]), "path": self.object_path(~i)}
                          for i, e in enumerate(self.imports)]
        out["exports"] = [self.export_json(i, e) for i, e in enumerate(self.exports)]
        out["faults"] = self.faults
        return out

    def export_json(self, position, entry):
        out = {key: entry[key] for key in ("class", "super", "outer", "flags",
                                           "serial_size", "serial_offset")}
        out["name"] = self.name(entry["name"])
        out["path"] = self.object_path(position + 1)
        out["class_path"] = self.object_path(entry["class"]) if entry["class"] else "Core.Class"
        out["data"] = entry.get("data", [])
        return out


def read_package(data, schema=None):
    package = Package(data)
    schema = schema or {}
    package.schema = schema
    try:
        read_summary(package)
    except FormatError as error:
        package.fault("summary", str(error))
        return package
    if package.summary["Tag"] != PACKAGE_TAG:
        package.fault("summary", "tag 0x%08X is not 0x%08X" % (package.summary["Tag"], PACKAGE_TAG))
        return package
    read_table(package, "names", "NameCount", "NameOffset", read_name)
    read_table(package, "imports", "ImportCount", "ImportOffset", read_import)
    read_table(package, "exports", "ExportCount", "ExportOffset", read_export)
    for position, entry in enumerate(package.exports):
        read_serial_data(package, position, entry, schema)
    return package


def read_summary(package):
    cursor = Cursor(package.data)
    for field in SUMMARY_FIELDS:
        package.summary[field] = cursor.int32(field) if field != "Tag" else cursor.uint32(field)
    package.summary["PackageFlags"] &= 0xFFFFFFFF
    if package.version >= FIRST_GENERATIONS_VERSION:
        package.guid = list(struct.unpack("<4I", cursor.take(16, "Guid")))
        count = cursor.int32("generation count")
        package.summary["GenerationCount"] = count
        if count < 0 or count * 8 > cursor.end - cursor.pos:
            raise FormatError(cursor.pos - 4, "generation count %d exceeds the file" % count)
        package.generations = [[cursor.int32(), cursor.int32()] for _ in range(count)]
    else:
        count = cursor.int32("HeritageCount")
        offset = cursor.int32("HeritageOffset")
        package.summary["HeritageCount"] = count
        package.summary["HeritageOffset"] = offset
        read_heritage(package, count, offset)
        package.generations = [[package.summary["ExportCount"], package.summary["NameCount"]]]
    package.summary_end = cursor.pos


def read_heritage(package, count, offset):
    if count == 0:
        return
    if count < 0 or offset < 0 or offset + 16 * count > len(package.data):
        package.fault("heritage", "%d GUIDs at 0x%X lie beyond the file (%d bytes)" %
                      (count, offset, len(package.data)))
        return
    cursor = Cursor(package.data, offset)
    package.heritage = [list(struct.unpack("<4I", cursor.take(16, "GUID"))) for _ in range(count)]
    package.guid = package.heritage[-1]


def read_table(package, table, count_field, offset_field, read_entry):
    count, offset = package.summary[count_field], package.summary[offset_field]
    if count < 0:
        package.fault(table, "%s %d is negative" % (count_field, count))
        return
    if count == 0:
        return
    if not 0 <= offset < len(package.data):
        package.fault(table, "%s 0x%X lies outside the file (%d bytes)" %
                      (offset_field, offset, len(package.data)))
        return
    cursor = Cursor(package.data, offset)
    entries = getattr(package, table)
    for position in range(count):
        start = cursor.pos
        try:
            entry = read_entry(package, cursor, "%s[%d]" % (table, position))
        except FormatError as error:
            package.fault(table, "entry %d of %s %d: %s" % (position, count_field, count, error))
            break
        entry.update(start=start, end=cursor.pos)
        entries.append(entry)
    package.table_ranges[table] = (offset, cursor.pos)


def packed_field(package, cursor, where, field):
    value, minimal = cursor.packed(field)
    if not minimal:
        package.fault(where, "%s %d is not in its shortest packed form" % (field, value))
    return value


def read_name(package, cursor, where):
    if package.version >= 64:
        text, count, minimal = cursor.fstring("name text")
        if not minimal:
            package.fault(where, "name length is not in its shortest packed form")
        if count < 0:
            package.fault(where, "name text has 16-bit characters, which no writer stores")
    else:
        text = cursor.zstring("name text")
    if not text:
        package.fault(where, "name holds no text")
    if len(text) > MAX_NAME_CHARACTERS:
        package.fault(where, "name of %d characters is longer than %d" %
                      (len(text), MAX_NAME_CHARACTERS))
    if "\0" in text:
        package.fault(where, "name text holds a zero byte")
    return {"text": text, "flags": cursor.uint32("name flags")}


def read_import(package, cursor, where):
    return {"class_package": packed_field(package, cursor, where, "ClassPackage"),
            "class_name": packed_field(package, cursor, where, "ClassName"),
            "outer": cursor.int32("PackageIndex"),
            "name": packed_field(package, cursor, where, "ObjectName")}


def read_export(package, cursor, where):
    entry = {"class": packed_field(package, cursor, where, "ClassIndex"),
             "super": packed_field(package, cursor, where, "SuperIndex"),
             "outer": cursor.int32("PackageIndex"),
             "name": packed_field(package, cursor, where, "ObjectName"),
             "flags": cursor.uint32("ObjectFlags"),
             "serial_size": packed_field(package, cursor, where, "SerialSize"),
             "serial_offset": 0}
    if entry["serial_size"] != 0:
        entry["serial_offset"] = packed_field(package, cursor, where, "SerialOffset")
    return entry


def read_serial_data(package, position, entry, schema):
    """Splits an export's data into state frame, tagged values and the rest. A class's own
    data (class index 0) is not tagged and stays raw."""
    where = "exports[%d] %s" % (position, package.name(entry["name"]))
    size, offset = entry["serial_size"], entry["serial_offset"]
    if size == 0:
        return
    if size < 0 or offset < 0 or offset + size > len(package.data):
        package.fault(where, "serial data of %d bytes at 0x%X lies beyond the file (%d bytes)" %
                      (size, offset, len(package.data)))
        return
    cursor = Cursor(package.data, offset, offset + size)
    items = []
    entry["data"] = items
    stages = []
    if entry["class"] != 0:
        if entry["flags"] & RF_HAS_STATE_FRAME:
            stages.append(("state_frame", read_state_frame))
        stages.append(("properties", lambda p, c, w: read_tagged(p, c, w, schema)))
    for kind, read_stage in stages:
        mark = cursor.pos
        try:
            items.append({kind: read_stage(package, cursor, where)})
        except FormatError as error:
            package.fault(where, "serial data: %s" % error)
            cursor.pos = mark  # what could not be read is kept raw
            break
    rest = package.data[cursor.pos:offset + size]
    if rest:
        items.append({"raw": rest.hex()})


def read_state_frame(package, cursor, where):
    frame = {"node": packed_field(package, cursor, where, "state frame node"),
             "state_node": packed_field(package, cursor, where, "state frame state node"),
             "probe_mask": struct.unpack("<Q", cursor.take(8, "probe mask"))[0],
             "latent_action": cursor.int32("latent action")}
    if frame["node"] != 0:
        frame["code"] = packed_field(package, cursor, where, "state frame code offset")
    return frame


def read_tagged(package, cursor, where, schema):
    names = package.name_texts()
    values = []
    while True:
        tag = tagcodec.read_tag(cursor, names, schema)
        for fault in tag.faults:
            package.fault(where, "tag at 0x%X: %s" % (tag.offset, fault))
        if tag.description is None:
            return values
        values.append(tag.description)
