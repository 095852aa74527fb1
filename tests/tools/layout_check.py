#!/usr/bin/env python3
"""Checks the native layout of classes against script packages, independently of the program.

    layout_check.py LAYOUT.txt PACKAGE.u...

LAYOUT.txt lists what the native classes give ("size Class Bytes", "prop Class Name Offset",
"bool Class Name Offset Mask", "slot Class Name Bytes Alignment", and "native Class Bytes" for
a compiled-in class that no package declares, whose size its subclasses start from, at the
alignment of 8 every compiled-in class has). The packages are read with
the package reader of vopackage; each structure and class is laid out from its declared
properties by the object system's rules, written out here again:

- a class or structure starts at its super's size raised to a multiple of 4, with at least
  its super's alignment;
- byte 1 byte, int float name 4, string and dynamic array 16 at 8, object and class 8;
  a structure its size, aligned to its widest member and by size (2 bytes to 2, 1 or 3 to 1,
  any other to at least 4);
- an int of a native class with a slot record takes the record's bytes over its elements,
  at the record's alignment;
- a bool after a bool of the same run shares its word with the next bit;
- each property starts at the running size raised to its alignment; the end is raised to the
  widest alignment, at least 4.

Exit 0 when every class of the layout file is in the packages with the same size, offsets and
bool bits; otherwise 1 with one line per difference.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vopackage.codec import Cursor  # noqa: E402
from vopackage.reader import read_package  # noqa: E402

RF_NATIVE = 0x04000000
NATIVE_ALIGNMENT = 8
CPF_NET = 0x20
SIZES = {"ByteProperty": (1, 1), "IntProperty": (4, 4), "BoolProperty": (4, 4), "FloatProperty": (4, 4),
         "NameProperty": (4, 4), "StrProperty": (16, 8), "ObjectProperty": (8, 8), "ClassProperty": (8, 8),
         "ArrayProperty": (16, 8), "MapProperty": (16, 8)}


def round_up(value, multiple):
    return (value + multiple - 1) // multiple * multiple


class Field:
    """One field export: its kind, name, outer, next field and what its type refers to."""

    def __init__(self, package, position, entry, package_name):
        def path_of(index):
            """Full path of a package index: exports take the package's name in front."""
            path = package.object_path(index)
            return package_name + "." + path if path and index > 0 else path

        self.path = path_of(position + 1)
        self.name = str(package.name(entry["name"]))
        self.kind = (package.object_path(entry["class"]) or "").split(".")[-1] if entry["class"] else "Class"
        self.outer = path_of(entry["outer"])
        self.super = path_of(entry["super"])
        self.native = bool(entry["flags"] & RF_NATIVE)
        self.next = None
        self.dim = 1
        self.struct = None
        raw = bytes.fromhex(entry["data"][-1]["raw"]) if entry.get("data") and "raw" in entry["data"][-1] else b""
        if self.kind in ("Class", "Struct") or not raw:
            return
        cursor = Cursor(raw)
        cursor.packed("SuperField")
        self.next = path_of(cursor.packed("Next")[0])
        if not self.kind.endswith("Property"):
            return
        self.dim = cursor.int32("ArrayDim")
        flags = cursor.uint32("PropertyFlags")
        cursor.packed("Category")
        if flags & CPF_NET:
            cursor.uint16("RepOffset")
        if self.kind == "StructProperty":
            self.struct = path_of(cursor.packed("Struct")[0])


class Layout:
    def __init__(self, slots, natives):
        self.fields = {}
        self.structs = {}  # path -> Field of a class or structure
        self.slots = slots
        self.natives = natives  # name -> size of a class no package declares
        self.laid = {}     # path -> (size, alignment, {property: (offset, mask)})
        self.faults = []

    def add(self, package, package_name):
        for position, entry in enumerate(package.exports):
            field = Field(package, position, entry, package_name)
            if field.kind in ("Class", "Struct"):
                self.structs.setdefault(field.path, field)
            else:
                self.fields.setdefault(field.path, field)

    def properties(self, outer):
        children = [f for f in self.fields.values() if f.outer == outer]
        pointed = {f.next for f in children}
        heads = [f for f in children if f.path not in pointed]
        field = heads[0] if heads else None
        ordered = []
        while field:
            if field.kind.endswith("Property"):
                ordered.append(field)
            field = self.fields.get(field.next)
        return ordered

    def lay_out(self, path):
        if path in self.laid:
            return self.laid[path]
        owner = self.structs[path]
        size, alignment, places = 0, 1, {}
        compiled_in = owner.super.split(".")[-1] if owner.super else None
        if owner.super and owner.super not in self.structs and compiled_in in self.natives:
            size, alignment = round_up(self.natives[compiled_in], 4), NATIVE_ALIGNMENT
        elif owner.super:
            super_size, super_alignment, _ = self.lay_out(owner.super)
            size, alignment = round_up(super_size, 4), super_alignment
        previous = None
        for field in self.properties(path):
            if field.kind == "BoolProperty" and previous and previous[0] == "BoolProperty" \
                    and (previous[2] << 1) & 0xFFFFFFFF:
                offset, mask = previous[1], previous[2] << 1
                places[field.name] = (offset, mask)
                previous = ("BoolProperty", offset, mask)
                continue
            element, align = self.element(owner, field)
            offset = round_up(size, align)
            size = offset + element * field.dim
            alignment = max(alignment, align)
            mask = 1 if field.kind == "BoolProperty" else 0
            places[field.name] = (offset, mask)
            previous = (field.kind, offset, mask)
        result = (round_up(size, max(alignment, 4)), alignment, places)
        self.laid[path] = result
        return result

    def element(self, owner, field):
        if field.kind == "StructProperty":
            struct_size, struct_alignment, _ = self.lay_out(field.struct)
            by_size = 2 if struct_size == 2 else 1 if struct_size in (1, 3) else 4
            return struct_size, max(struct_alignment, by_size)
        if field.kind == "IntProperty" and owner.kind == "Class" and owner.native:
            slot = self.slots.get((owner.name.lower(), field.name.lower()))
            if slot and slot[0] % field.dim:
                self.faults.append("Script slot %s.%s: %d bytes for %d elements" %
                                   (owner.name, field.name, slot[0], field.dim))
            elif slot:
                return slot[0] // field.dim, slot[1]
        return SIZES[field.kind]


def main(arguments):
    if len(arguments) < 2:
        print(__doc__)
        return 2
    expected, slots, natives = [], {}, {}
    with open(arguments[0], encoding="utf-8") as stream:
        for line in stream:
            words = line.split()
            if words and words[0] == "slot":
                slots.setdefault((words[1].lower(), words[2].lower()), (int(words[3]), int(words[4])))
            elif words and words[0] == "native":
                natives[words[1]] = int(words[2])
            elif words:
                expected.append(words)
    layout = Layout(slots, natives)
    for path in arguments[1:]:
        with open(path, "rb") as stream:
            package = read_package(stream.read())
        if package.faults:
            print("%s: %s" % (path, package.faults[0]))
            return 1
        layout.add(package, os.path.splitext(os.path.basename(path))[0])
    paths = {field.name: path for path, field in layout.structs.items() if field.kind == "Class"}
    faults = []
    for words in expected:
        kind, name = words[0], words[1]
        if name not in paths:
            faults.append("%s: no such class in the packages" % name)
            continue
        size, _, places = layout.lay_out(paths[name])
        if kind == "size" and size != int(words[2]):
            faults.append("%s: script lays it out in %d bytes, C++ in %s" % (name, size, words[2]))
        elif kind in ("prop", "bool"):
            native = (int(words[3]), int(words[4]) if kind == "bool" else 0)
            if places.get(words[2]) != native:
                faults.append("%s.%s: script %s, C++ %s" % (name, words[2], places.get(words[2]), native))
    faults = layout.faults + faults
    for fault in dict.fromkeys(faults):
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
