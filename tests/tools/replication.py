#!/usr/bin/env python3
"""Actor replication as it travels, decoded from its format alone: a second reader for tests.

  replication.py LAYOUT < datagrams

reads datagrams (hexadecimal, one a line, as packet.py decodes them) and prints, for every
bunch on the layout's actor channel, one JSON object a line:
  {"packet", "open", "close", "reliable", "spawn", "items", "left", "fault"}

LAYOUT is a JSON file describing one actor class as both ends number it:
  {"maxpacket": 512, "channel": n, "fieldmax": n, "objectmax": n, "namemax": n,
   "objects": {"index": {"name": text, "class": true or false}},
   "fields": {"index": {"name": text, "type": t, "dim": n, "enum": n}
              or {"name": text, "function": true, "parms": [t, ...]}}}
with property types "byte" ("enum": the number of its enumeration's names, 0 for none), "int",
"float", "bool", "str", "name", "object", "vector", "rotator" and "plane".

An opening bunch starts with the spawn: an object reference; when it names a class, three raw
little-endian floats, the location, follow. "spawn" is {"object": ref, "location": [x, y, z]}
(no location after an actor). Then come fields until the bunch ends: a field index below
"fieldmax"; a property of dim other than 1 then has its element as one raw byte; then the
value. A function is a call: each parameter in order, a bool as its one bit, any other as a
presence bit and, only when that is 1, its value. Items are ["value", name, element, value]
and ["call", name, [parms]] (an absent parameter is null). An index the layout does not name
ends the bunch with a fault, as the receiver ignores the rest; "left" is the count of bits
not accounted for.

Values: a byte is ceil(log2(enum)) raw bits with an enumeration, else 8; int and float 4 raw
bytes; bool one bit; str a packed count (first byte: sign 0x80, more 0x40, 6 value bits; then
more 0x80 and 7 value bits) and that many bytes, the last the terminator; name an index below
"namemax" + 1 ("namemax" itself for no name); object a bit, then with 1 a channel index below
1023 (0 for none: null, else ["channel", n]) and with 0 an index below "objectmax" (the
layout's name for it, else ["object", n]); vector a bit count B below 16 and three integers
below 2^(B+2), each biased by 2^(B+1); rotator three times a bit and, when set, a raw byte B
standing for B << 8; plane four signed 16-bit raw values.
"""

import json
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bitstream import BitReader, StreamError  # noqa: E402
from packet import decode  # noqa: E402
from remote_call import packed_count  # noqa: E402

MAX_CHANNELS = 1023


class Layout:
    def __init__(self, table):
        self.channel = table["channel"]
        self.max_packet = table.get("maxpacket", 512)
        self.field_max = table["fieldmax"]
        self.object_max = table.get("objectmax", 0)
        self.name_max = table.get("namemax", 0)
        self.objects = {int(key): value for key, value in table.get("objects", {}).items()}
        self.fields = {int(key): value for key, value in table["fields"].items()}


def read_reference(reader, layout):
    """An object reference, and the layout's entry for it (None for a channel's actor)."""
    if reader.bit():
        index = reader.int(MAX_CHANNELS)
        return (["channel", index] if index else None), None
    index = reader.int(layout.object_max)
    known = layout.objects.get(index)
    return (known["name"] if known else ["object", index]), known


def read_object(reader, layout):
    return read_reference(reader, layout)[0]


def read_vector(reader):
    bits = reader.int(16)
    bias, top = 1 << (bits + 1), 1 << (bits + 2)
    return [reader.int(top) - bias for _ in range(3)]


def read_rotator(reader):
    return [reader.raw(8)[0] << 8 if reader.bit() else 0 for _ in range(3)]


def read_value(reader, kind, layout, enum=0):
    """One value as the property type's network form has it."""
    if kind == "byte":
        count = math.ceil(math.log2(enum)) if enum else 8
        return int.from_bytes(reader.raw(count), "little") if count else 0
    if kind == "int":
        return struct.unpack("<i", reader.raw(32))[0]
    if kind == "float":
        return struct.unpack("<f", reader.raw(32))[0]
    if kind == "bool":
        return reader.bit()
    if kind == "str":
        text = reader.raw(8 * packed_count(reader))
        if not text or text[-1] != 0:
            raise StreamError("string without its terminator")
        return text[:-1].decode("latin-1")
    if kind == "name":
        index = reader.int(layout.name_max + 1)
        return None if index == layout.name_max else index
    if kind == "object":
        return read_object(reader, layout)
    if kind == "vector":
        return read_vector(reader)
    if kind == "rotator":
        return read_rotator(reader)
    if kind == "plane":
        return [struct.unpack("<h", reader.raw(16))[0] for _ in range(4)]
    raise ValueError("unknown property type %s" % kind)


def read_parm(reader, kind, layout):
    if kind == "bool":
        return reader.bit()
    return read_value(reader, kind, layout) if reader.bit() else None


def read_spawn(reader, layout):
    reference, known = read_reference(reader, layout)
    spawn = {"object": reference}
    if known and known.get("class"):
        spawn["location"] = [struct.unpack("<f", reader.raw(32))[0] for _ in range(3)]
    return spawn


def read_field(reader, field, layout):
    if field.get("function"):
        return ["call", field["name"], [read_parm(reader, kind, layout) for kind in field.get("parms", [])]]
    element = reader.raw(8)[0] if field.get("dim", 1) != 1 else 0
    if element >= field.get("dim", 1):
        raise StreamError("element %d of %s beyond its %d" % (element, field["name"], field.get("dim", 1)))
    return ["value", field["name"], element, read_value(reader, field["type"], layout, field.get("enum", 0))]


def decode_bunch(bunch, packet_number, layout):
    reader = BitReader(bytes.fromhex(bunch["data"]), bunch["bits"])
    result = {"packet": packet_number, "open": bunch["open"], "close": bunch["close"],
              "reliable": bunch["reliable"], "spawn": None, "items": [], "fault": None}
    try:
        if bunch["open"]:
            result["spawn"] = read_spawn(reader, layout)
        while reader.pos < reader.count:
            index = reader.int(layout.field_max)
            field = layout.fields.get(index)
            if field is None:
                result["fault"] = "field %d is none of the class's" % index
                break
            result["items"].append(read_field(reader, field, layout))
    except StreamError as error:
        result["fault"] = str(error)
    result["left"] = reader.count - reader.pos
    return result


def decode_stream(lines, layout):
    """Every bunch of the layout's channel in the datagrams, in order."""
    bunches = []
    for line in lines:
        if not line.strip():
            continue
        packet = decode(bytes.fromhex(line.strip()), layout.max_packet)
        if packet["fault"]:
            raise StreamError("packet %s: %s" % (packet["number"], packet["fault"]))
        for kind, item in packet["items"]:
            if kind == "bunch" and item["ch"] == layout.channel:
                bunches.append(decode_bunch(item, packet["number"], layout))
    return bunches


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    try:
        with open(argv[1]) as layout_file:
            layout = Layout(json.load(layout_file))
        for bunch in decode_stream(sys.stdin, layout):
            print(json.dumps(bunch))
    except (StreamError, ValueError, KeyError, IndexError, OSError) as error:
        sys.stderr.write("replication: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
