"""Byte forms of package files: fixed-width little-endian fields, the packed index, strings,
name-table entries and the element index of property tags.

Every decoder reads through `Cursor`, which refuses to run past the end of its buffer, so a
damaged file becomes a `FormatError` naming the offset instead of a Python exception. The
decoders of variable-length forms also say whether the form was the shortest one, because
the package writer only ever produces the shortest form and `check` reports any other.
"""

import struct

INT32_MIN = -0x80000000
INT32_MAX = 0x7FFFFFFF


class FormatError(Exception):
    """The bytes do not hold the form that was expected at `offset`."""

    def __init__(self, offset, message):
        super().__init__("at 0x%X: %s" % (offset, message))
        self.offset = offset
        self.reason = message


def encode_packed(value):
    """Signed packed index: sign and 6 value bits first, then 7-bit groups, then 8 bits."""
    if not INT32_MIN <= value <= INT32_MAX:
        raise ValueError("packed index %d outside 32 bits" % value)
    magnitude = -value if value < 0 else value
    first = (0x80 if value < 0 else 0) | (magnitude & 0x3F)
    out = bytearray()
    rest = magnitude >> 6
    if rest:
        first |= 0x40
    out.append(first)
    shift = 0
    while rest:
        if shift == 21:  # fifth byte: the remaining bits as they are
            out.append(rest & 0xFF)
            break
        byte = rest & 0x7F
        rest >>= 7
        shift += 7
        out.append(byte | (0x80 if rest else 0))
    return bytes(out)


def encode_int32(value):
    return struct.pack("<i", value)


def encode_uint32(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


def encode_float(value):
    return struct.pack("<f", value)


def encode_fstring(text, stored_count=None):
    """Packed count including the terminator (0 for the empty text), then 8-bit characters.
    `stored_count` replaces the count written, for damaged fixtures."""
    body = text.encode("latin-1")
    count = len(body) + 1 if body else 0
    if stored_count is not None:
        count = stored_count
    return encode_packed(count) + (body + b"\0" if body else b"")


def encode_zstring(text):
    return text.encode("latin-1") + b"\0"


def encode_name_entry(text, flags, version, stored_count=None):
    """One name-table record: the text (FString from version 64, zero-terminated before),
    then the 32-bit flags."""
    if version >= 64:
        return encode_fstring(text, stored_count) + encode_uint32(flags)
    return encode_zstring(text) + encode_uint32(flags)


def encode_tag_index(index):
    """Element index of a property tag: 1, 2 or 4 bytes, most significant byte first."""
    if not 0 <= index < (1 << 30):
        raise ValueError("tag element index %d outside 0..2^30-1" % index)
    if index < 0x80:
        return bytes([index])
    if index <= 0x3FFF:
        return bytes([(index >> 8) + 0x80, index & 0xFF])
    return bytes([(index >> 24) + 0xC0, (index >> 16) & 0xFF, (index >> 8) & 0xFF, index & 0xFF])


class Cursor:
    """A bounded read position in a byte buffer."""

    def __init__(self, data, offset=0, end=None):
        self.data = data
        self.pos = offset
        self.end = len(data) if end is None else min(end, len(data))

    def take(self, count, what):
        if count < 0 or self.pos + count > self.end:
            raise FormatError(self.pos, "%s: %d bytes needed, %d left" %
                              (what, count, max(self.end - self.pos, 0)))
        chunk = self.data[self.pos:self.pos + count]
        self.pos += count
        return chunk

    def byte(self, what="byte"):
        return self.take(1, what)[0]

    def int32(self, what="int32"):
        return struct.unpack("<i", self.take(4, what))[0]

    def uint32(self, what="uint32"):
        return struct.unpack("<I", self.take(4, what))[0]

    def uint16(self, what="uint16"):
        return struct.unpack("<H", self.take(2, what))[0]

    def float32(self, what="float"):
        return struct.unpack("<f", self.take(4, what))[0]

    def packed(self, what="packed index"):
        """Returns (value, minimal)."""
        start = self.pos
        first = self.byte(what)
        magnitude = first & 0x3F
        more = first & 0x40
        shift = 6
        while more:
            byte = self.byte(what)
            if shift == 27:  # fifth byte carries bits 27 and up
                magnitude |= byte << shift
                break
            magnitude |= (byte & 0x7F) << shift
            more = byte & 0x80
            shift += 7
        magnitude &= 0xFFFFFFFF
        value = -magnitude if first & 0x80 else magnitude
        if value > INT32_MAX:  # wraps like the 32-bit field it is read into
            value -= 1 << 32
        if value < INT32_MIN:
            value += 1 << 32
        minimal = self.data[start:self.pos] == encode_packed(value)
        return value, minimal

    def fstring(self, what="string"):
        """Returns (text, stored count, minimal). A negative count holds 16-bit characters."""
        start = self.pos
        count, minimal = self.packed(what + " length")
        if count < 0:
            units = self.take(-2 * count, what)
            chars = [units[i] | (units[i + 1] << 8) for i in range(0, len(units), 2)]
            body = "".join(chr(c) if c < 256 else chr(127) for c in chars)
        else:
            body = self.take(count, what).decode("latin-1")
        if body and body[-1] != "\0":
            raise FormatError(start, "%s does not end with its terminator" % what)
        return body[:-1], count, minimal

    def zstring(self, what="string", limit=None):
        start = self.pos
        end = self.end if limit is None else min(self.end, self.pos + limit)
        stop = self.data.find(b"\0", self.pos, end)
        if stop < 0:
            raise FormatError(start, "%s has no terminating zero" % what)
        text = self.data[self.pos:stop].decode("latin-1")
        self.pos = stop + 1
        return text

    def tag_index(self):
        """Returns (index, minimal)."""
        first = self.byte("tag element index")
        if first < 0x80:
            index = first
        elif first < 0xC0:
            index = ((first & 0x3F) << 8) | self.byte("tag element index")
        else:
            rest = self.take(3, "tag element index")
            index = ((first & 0x3F) << 24) | (rest[0] << 16) | (rest[1] << 8) | rest[2]
        return index, encode_tag_index(index)[0] == first
