#!/usr/bin/env python3
"""Network bit streams, written from their format alone: a second reader and writer for tests.

Bit i of a stream is bit (i mod 8) of byte i // 8, counting from each byte's least significant
bit. Bytes go lowest bit of the first byte first. An integer below a maximum travels from its
lowest bit up, a bit only while the bits sent so far plus that bit's weight stay below the
maximum (so a maximum of 0 or 1 sends nothing).

A stream is described by a list of operations, in JSON:
  ["bit", 0 or 1]              one bit
  ["bytes", "a1b2"]            whole bytes, as hexadecimal
  ["bits", count, "ff1f"]      the first count bits of the bytes
  ["int", value, max]          an integer below max

  bitstream.py encode < ops.json          prints {"bits": n, "data": "hex"}
  bitstream.py decode BITS HEX < shapes   prints the values, one JSON list; a shape is an
                                          operation without its value: ["bit"], ["bytes", n],
                                          ["bits", count], ["int", max]
A read past the end is an error (exit code 1), except that an integer keeps the bits it got.
"""

import json
import sys


class StreamError(Exception):
    pass


class BitWriter:
    def __init__(self):
        self.bits = []

    def bit(self, value):
        self.bits.append(1 if value else 0)

    def raw(self, data, count):
        for j in range(count):
            self.bit(data[j // 8] >> (j % 8) & 1)

    def int(self, value, maximum):
        sent, mask = 0, 1
        while mask < 1 << 32 and sent + mask < maximum:
            self.bit(value & mask)
            if value & mask:
                sent += mask
            mask <<= 1

    def data(self):
        out = bytearray((len(self.bits) + 7) // 8)
        for i, b in enumerate(self.bits):
            out[i // 8] |= b << (i % 8)
        return bytes(out)


class BitReader:
    def __init__(self, data, count):
        if count > len(data) * 8:
            raise StreamError("%d bits do not fit %d bytes" % (count, len(data)))
        self.data, self.count, self.pos = data, count, 0

    def bit(self):
        if self.pos >= self.count:
            raise StreamError("read past the end at bit %d" % self.pos)
        value = self.data[self.pos // 8] >> (self.pos % 8) & 1
        self.pos += 1
        return value

    def raw(self, count):
        if self.pos + count > self.count:
            raise StreamError("%d bits asked at %d of %d" % (count, self.pos, self.count))
        out = bytearray((count + 7) // 8)
        for j in range(count):
            out[j // 8] |= self.bit() << (j % 8)
        return bytes(out)

    def int(self, maximum):
        value, mask = 0, 1
        while mask < 1 << 32 and value + mask < maximum:
            if self.pos >= self.count:
                raise StreamError("integer cut at bit %d, value so far %d" % (self.pos, value))
            if self.bit():
                value |= mask
            mask <<= 1
        return value


def encode(ops):
    writer = BitWriter()
    for op in ops:
        kind = op[0]
        if kind == "bit":
            writer.bit(op[1])
        elif kind == "bytes":
            data = bytes.fromhex(op[1])
            writer.raw(data, len(data) * 8)
        elif kind == "bits":
            writer.raw(bytes.fromhex(op[2]), op[1])
        elif kind == "int":
            writer.int(op[1], op[2])
        else:
            raise StreamError("unknown operation %r" % kind)
    return len(writer.bits), writer.data()


def decode(count, data, shapes):
    reader = BitReader(data, count)
    values = []
    for shape in shapes:
        kind = shape[0]
        if kind == "bit":
            values.append(reader.bit())
        elif kind == "bytes":
            values.append(reader.raw(shape[1] * 8).hex())
        elif kind == "bits":
            values.append(reader.raw(shape[1]).hex())
        elif kind == "int":
            values.append(reader.int(shape[1]))
        else:
            raise StreamError("unknown shape %r" % kind)
    return values


def main(argv):
    try:
        if len(argv) == 2 and argv[1] == "encode":
            count, data = encode(json.load(sys.stdin))
            print(json.dumps({"bits": count, "data": data.hex()}))
        elif len(argv) == 4 and argv[1] == "decode":
            print(json.dumps(decode(int(argv[2]), bytes.fromhex(argv[3]), json.load(sys.stdin))))
        else:
            sys.stderr.write(__doc__)
            return 2
    except (StreamError, ValueError, IndexError, TypeError) as error:
        sys.stderr.write("bitstream: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
