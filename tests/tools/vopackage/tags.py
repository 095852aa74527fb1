"""Tagged property values: the tag in front of each value, and the untagged forms of the
values themselves.

A value type is written as a short descriptor: "int", "float", "str", "struct:Vector",
"array:int", "array:struct:Vector", "fixedarray:byte". Structures known here by name
(`KNOWN_STRUCTS`) are encoded from and decoded to plain lists of numbers; any other structure
value is given as a list of {"type": descriptor, "value": ...} members.

Encoding needs a `Namer` (the package's name table) because names inside values are packed
indices into it; decoding gets the list of name texts.
"""


from .codec import (Cursor, FormatError, encode_float, encode_fstring, encode_int32,
                    encode_packed, encode_tag_index, encode_zstring)

TYPE_IDS = {
    "byte": 1, "int": 2, "bool": 3, "float": 4, "object": 5, "name": 6, "string": 7,
    "class": 8, "array": 9, "struct": 10, "vector": 11, "rotator": 12, "str": 13, "map": 14,
    "fixedarray": 15,
}
TYPE_NAMES = {code: name for name, code in TYPE_IDS.items()}
TYPE_BOOL = 3
TYPE_STRUCT = 10

# Stored size for the size codes 0-4; codes 5, 6 and 7 put the size in 1, 2 or 4 bytes.
FIXED_SIZES = {0: 1, 1: 2, 2: 4, 3: 12, 4: 16}
SIZE_FIELD_BYTES = {5: 1, 6: 2, 7: 4}

KNOWN_STRUCTS = {
    "Vector": ["float", "float", "float"],
    "Rotator": ["int", "int", "int"],
    "Plane": ["float", "float", "float", "float"],
    "Color": ["byte", "byte", "byte", "byte"],
}


def type_id(descriptor):
    if isinstance(descriptor, int):
        return descriptor
    head = descriptor.split(":", 1)[0].lower()
    if head not in TYPE_IDS:
        raise ValueError("unknown property type %r" % descriptor)
    return TYPE_IDS[head]


def size_code_for(size):
    """The size code the writer chooses for a value of `size` bytes."""
    for code, fixed in FIXED_SIZES.items():
        if size == fixed:
            return code
    if size <= 0xFF:
        return 5
    if size <= 0xFFFF:
        return 6
    return 7


def encode_value(descriptor, value, namer):
    """The untagged bytes of one value of the given type. `namer` maps name texts to
    name-table indices and carries the package's `schema` of structures."""
    head, _, rest = descriptor.partition(":")
    head = head.lower()
    if head == "byte":
        return bytes([value & 0xFF])
    if head == "int":
        return encode_int32(value)
    if head == "bool":
        return bytes([1 if value else 0])
    if head == "float":
        return encode_float(value)
    if head in ("object", "class"):
        return encode_packed(value)
    if head == "name":
        return encode_packed(namer.index(value))
    if head == "str":
        return encode_fstring(value)
    if head == "string":
        return encode_zstring(value)
    if head == "struct":
        return encode_struct(rest, value, namer)
    if head == "array":
        return encode_packed(len(value)) + b"".join(encode_value(rest, v, namer) for v in value)
    if head == "fixedarray":
        return b"".join(encode_value(rest, v, namer) for v in value)
    raise ValueError("no value form for type %r" % descriptor)


def encode_struct(struct_name, value, namer):
    members = KNOWN_STRUCTS.get(struct_name) or namer.schema.get("structs", {}).get(struct_name)
    if members and all(not isinstance(v, dict) for v in value):
        if len(value) != len(members):
            raise ValueError("%s takes %d members" % (struct_name, len(members)))
        return b"".join(encode_value(t, v, namer) for t, v in zip(members, value))
    return b"".join(encode_item(member, namer) for member in value)


def encode_item(member, namer):
    """A {"type": ..., "value": ...} member, or {"raw": hex}."""
    if "raw" in member:
        return bytes.fromhex(member["raw"])
    return encode_value(member["type"], member["value"], namer)


def tag_descriptor(tag, schema):
    """The value descriptor of a tag description: its type plus struct name or inner type."""
    kind = tag["type"] if isinstance(tag["type"], str) else TYPE_NAMES.get(tag["type"], "")
    kind = kind.lower()
    if kind == "struct":
        return "struct:" + tag["struct"]
    if kind in ("array", "fixedarray"):
        return kind + ":" + tag.get("inner", schema.get("arrays", {}).get(tag["name"], "byte"))
    return kind


def encode_tag(tag, namer):
    """One tagged value: the tag followed by the value's bytes.

    Keys: name, type, value, index (element index, default 0), struct (type struct), inner
    (array element type). For damaged or unusual forms: raw (hex value bytes instead of
    value), size (stored size instead of the real one), size_code (forced code), info
    (the whole info byte), index_bytes (hex element-index bytes instead of the shortest)."""
    code = type_id(tag["type"])
    if code == TYPE_BOOL:
        body = b""
    elif "raw" in tag:
        body = bytes.fromhex(tag["raw"])
    else:
        body = encode_value(tag_descriptor(tag, namer.schema), tag["value"], namer)
    size = tag.get("size", len(body))
    size_code = tag.get("size_code", 5 if code == TYPE_BOOL else size_code_for(len(body)))
    index = tag.get("index", 0)
    if code == TYPE_BOOL:
        bit7 = bool(tag.get("value"))
    else:
        bit7 = index != 0 or "index_bytes" in tag
    info = tag.get("info", code | (size_code << 4) | (0x80 if bit7 else 0))
    out = bytearray(encode_packed(namer.index(tag["name"])))
    out.append(info)
    if code == TYPE_STRUCT:
        out += encode_packed(namer.index(tag["struct"]))
    field = SIZE_FIELD_BYTES.get((info >> 4) & 7)
    if field:
        out += size.to_bytes(field, "little", signed=(field == 4))
    if code != TYPE_BOOL and info & 0x80:
        if "index_bytes" in tag:
            out += bytes.fromhex(tag["index_bytes"])
        else:
            out += encode_tag_index(index)
    return bytes(out) + body


def encode_properties(tags, namer, terminated=True):
    out = b"".join(encode_tag(tag, namer) for tag in tags)
    if terminated:
        out += encode_packed(namer.index("None"))
    return out


class Decoded:
    """One tag read back: its description (as `encode_tag` takes it), the stored info
    byte, and any faults."""

    def __init__(self, description, offset, info, faults):
        self.description = description
        self.offset = offset
        self.info = info
        self.faults = faults


def read_tag(cursor, names, schema):
    """Reads one tag and its value; the None tag gives a description of None. Faults that
    leave the walk in step (wrong size for the type, non-shortest forms, unknown type) are
    collected in the result; faults that lose the walk raise FormatError."""
    start = cursor.pos
    faults = []
    name_index, minimal = cursor.packed("tag name")
    if not minimal:
        faults.append("tag name index is not in its shortest form")
    name = name_text(names, name_index, start)
    if name.lower() == "none":
        return Decoded(None, start, None, faults)
    info = cursor.byte("tag info")
    code, size_code, bit7 = info & 0x0F, (info >> 4) & 7, bool(info & 0x80)
    tag = {"name": name, "type": TYPE_NAMES.get(code, code)}
    if code not in TYPE_NAMES or code in (8, 11, 12):
        faults.append("tag type %d names no property class" % code)
    if code == TYPE_STRUCT:
        struct_start = cursor.pos
        struct_index, minimal = cursor.packed("tag structure name")
        tag["struct"] = name_text(names, struct_index, struct_start)
        if not minimal:
            faults.append("structure name index is not in its shortest form")
    if size_code in SIZE_FIELD_BYTES:
        width = SIZE_FIELD_BYTES[size_code]
        size = int.from_bytes(cursor.take(width, "tag size"), "little", signed=(width == 4))
    else:
        size = FIXED_SIZES[size_code]
    if size < 0:
        raise FormatError(start, "tag %s has negative size %d" % (name, size))
    if code == TYPE_BOOL:
        tag["value"] = bit7
        if size != 0 or size_code != 5:
            faults.append("bool tag %s stores size %d with size code %d" % (name, size, size_code))
    elif bit7:
        index, minimal = cursor.tag_index()
        tag["index"] = index
        if not minimal or index == 0:
            faults.append("element index %d of %s is not in its shortest form" % (index, name))
    if code != TYPE_BOOL and size_code != size_code_for(size):
        tag["size_code"] = size_code
        faults.append("size %d of %s stored with size code %d, not %d" %
                      (size, name, size_code, size_code_for(size)))
    body = cursor.take(size, "value of " + name)
    if code != TYPE_BOOL:
        decode_body(tag, body, names, schema, faults)
    return Decoded(tag, start, info, faults)


def name_text(names, index, offset):
    if not 0 <= index < len(names):
        raise FormatError(offset, "name index %d outside the name table (%d names)" %
                          (index, len(names)))
    return names[index]


def decode_body(tag, body, names, schema, faults):
    """Decodes the value bytes when the type tells their form; otherwise keeps them raw.
    A value form that does not fill the stored size exactly is a fault."""
    descriptor = value_descriptor(tag, schema)
    if descriptor is None:
        tag["raw"] = body.hex()
        return
    cursor = Cursor(body)
    try:
        value, short_forms = decode_value(descriptor, cursor, names, schema)
        if cursor.pos != len(body):
            raise FormatError(cursor.pos, "value ends %d bytes before its stored size" %
                              (len(body) - cursor.pos))
    except FormatError as error:
        tag["raw"] = body.hex()
        faults.append("value of %s (%s, %d bytes) does not decode: %s" %
                      (tag["name"], descriptor, len(body), error))
        return
    if isinstance(value, float) and value != value:
        tag["raw"] = body.hex()  # NaN has no portable JSON form
    else:
        tag["value"] = value
    if tag["type"] == "array":
        tag["inner"] = descriptor.split(":", 1)[1]
    faults.extend("%s in value of %s" % (form, tag["name"]) for form in short_forms)


def value_descriptor(tag, schema):
    kind = tag["type"]
    if kind in ("byte", "int", "float", "object", "name", "str", "string"):
        return kind
    if kind == "struct":
        known = tag["struct"] in KNOWN_STRUCTS or tag["struct"] in schema.get("structs", {})
        return "struct:" + tag["struct"] if known else None
    if kind == "array" and tag["name"] in schema.get("arrays", {}):
        return "array:" + schema["arrays"][tag["name"]]
    return None


def decode_value(descriptor, cursor, names, schema=None):
    """Reads one untagged value. Returns (value, list of non-shortest forms met)."""
    head, _, rest = descriptor.partition(":")
    if head == "byte":
        return cursor.byte(), []
    if head == "int":
        return cursor.int32(), []
    if head == "bool":
        return cursor.byte() != 0, []
    if head == "float":
        return cursor.float32(), []
    if head in ("object", "class"):
        value, minimal = cursor.packed("object reference")
        return value, [] if minimal else ["object reference not in its shortest form"]
    if head == "name":
        at = cursor.pos
        index, minimal = cursor.packed("name")
        forms = [] if minimal else ["name index not in its shortest form"]
        return name_text(names, index, at), forms
    if head == "str":
        text, _, minimal = cursor.fstring()
        return text, [] if minimal else ["string length not in its shortest form"]
    if head == "string":
        return cursor.zstring(), []
    if head == "struct":
        members = KNOWN_STRUCTS.get(rest) or (schema or {}).get("structs", {}).get(rest)
        return decode_sequence(members, cursor, names, schema)
    if head == "array":
        count, minimal = cursor.packed("array count")
        if count < 0 or count > cursor.end - cursor.pos:
            raise FormatError(cursor.pos, "array count %d exceeds the value" % count)
        values, forms = decode_sequence([rest] * count, cursor, names, schema)
        return values, forms + ([] if minimal else ["array count not in its shortest form"])
    raise FormatError(cursor.pos, "no value form for type %r" % descriptor)


def decode_sequence(descriptors, cursor, names, schema):
    values, forms = [], []
    for descriptor in descriptors:
        value, more = decode_value(descriptor, cursor, names, schema)
        values.append(value)
        forms.extend(more)
    return values, forms


def read_properties(cursor, names, schema):
    """Reads tags up to and including the None tag. Returns the list of `Decoded`, the
    None tag last."""
    decoded = []
    while True:
        tag = read_tag(cursor, names, schema)
        decoded.append(tag)
        if tag.description is None:
            return decoded
