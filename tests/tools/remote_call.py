#!/usr/bin/env python3
"""Remote function calls as they travel, decoded from their format alone: a second reader for tests.

  remote_call.py MAXPACKET FIELDMAX TYPE... < datagrams

reads datagrams (hexadecimal, one a line; packet.py decodes their bunches), takes the last
unreliable bunch on a channel other than 0 (the call), and prints one JSON object
{"field": n, "parms": [...], "left": bits}.

The call: the function's net field index below FIELDMAX (bitstream.py's integer), then each
parameter in order. A bool parameter is its one bit. Any other parameter is a presence bit, and
only when that bit is 1 its value: "int" and "float" four raw bytes (little-endian), "str" a
packed count (first byte: sign 0x80, more 0x40, 6 value bits; then more 0x80 and 7 value bits)
and that many bytes, the last one the terminator. An absent parameter decodes as null.
"""

import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bitstream import BitReader, StreamError  # noqa: E402
from packet import decode  # noqa: E402


def packed_count(reader):
    first = reader.raw(8)[0]
    value, shift, more = first & 0x3F, 6, first & 0x40
    while more:
        byte = reader.raw(8)[0]
        value |= (byte & 0x7F) << shift
        shift, more = shift + 7, byte & 0x80
    return -value if first & 0x80 else value


def read_parm(reader, kind):
    if kind == "bool":
        return bool(reader.bit())
    if not reader.bit():
        return None
    if kind == "int":
        return struct.unpack("<i", reader.raw(32))[0]
    if kind == "float":
        return struct.unpack("<f", reader.raw(32))[0]
    if kind == "str":
        count = packed_count(reader)
        text = reader.raw(8 * count)
        if not text or text[-1] != 0:
            raise StreamError("string without its terminator")
        return text[:-1].decode("latin-1")
    raise ValueError("unknown parameter type %s" % kind)


def decode_call(bunch, field_max, kinds):
    reader = BitReader(bytes.fromhex(bunch["data"]), bunch["bits"])
    field = reader.int(field_max)
    parms = [read_parm(reader, kind) for kind in kinds]
    return {"field": field, "parms": parms, "left": reader.count - reader.pos}


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    try:
        max_packet, field_max = int(argv[1]), int(argv[2])
        calls = []
        for line in sys.stdin:
            for item in decode(bytes.fromhex(line.strip()), max_packet)["items"]:
                if item[0] == "bunch" and item[1]["ch"] != 0 and not item[1]["reliable"]:
                    calls.append(item[1])
        if not calls:
            raise ValueError("no call found")
        print(json.dumps(decode_call(calls[-1], field_max, argv[3:])))
    except (StreamError, ValueError, KeyError, IndexError) as error:
        sys.stderr.write("remote_call: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
