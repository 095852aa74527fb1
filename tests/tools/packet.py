#!/usr/bin/env python3
"""Network packets, written from their format alone: a second reader and writer for tests.

A packet is a bit stream (bitstream.py): the packet number below 16384, then items back to
back, then an end bit 1 and 0 bits up to the next byte. An ack item is a bit 1 and an
acknowledged packet number below 16384. A bunch item is a bit 0; a bit telling whether open
and close follow; when it is 1, bOpen and bClose; bReliable; the channel index below 1023; when
reliable, the sequence below 1024; when reliable or opening, the channel type below 8; the
number of data bits below MAXPACKET * 8; and the data bits. Numbers travel as sent, modulo
their range: widening them again is the receiver's business.

  packet.py decode MAXPACKET < lines    one datagram a line, in hexadecimal; prints one JSON
                                        object a line: {"number", "items", "fault"}
  packet.py encode MAXPACKET < packets  a JSON list of packets; prints one datagram a line

A decoded item is ["ack", number] or ["bunch", {"open", "close", "reliable", "ch", "seq",
"type", "bits", "data"}]. A packet to encode is {"number": n, "items": [...]} with items in the
same form ("open", "close", "seq", "type" may be left out; "bits" defaults to the data's
length and "length" may claim another data length); "cut": n keeps only the first n bits before
the end bit, "trailer": false leaves the end bit out, and {"raw": "hex"} is a datagram as is.
The faults are the receiver's texts: a packet ends at the first one.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bitstream import BitReader, BitWriter, StreamError  # noqa: E402

MAX_PACKETID = 16384
MAX_CHANNELS = 1023
MAX_CHSEQUENCE = 1024
MAX_CHTYPE = 8


def packet_bits(datagram):
    """The number of packet bits before the end bit, or a fault text."""
    if not datagram:
        return None, "Received zero-size packet"
    last = datagram[-1]
    if last == 0:
        return None, "Packet missing trailing 1"
    return len(datagram) * 8 - 1 - (8 - last.bit_length()), None


def decode_bunch(reader, max_packet):
    start = reader.pos
    try:
        flags = reader.bit()
        bunch = {"open": reader.bit() if flags else 0, "close": reader.bit() if flags else 0}
        bunch["reliable"] = reader.bit()
        bunch["ch"] = reader.int(MAX_CHANNELS)
        bunch["seq"] = reader.int(MAX_CHSEQUENCE) if bunch["reliable"] else 0
        bunch["type"] = reader.int(MAX_CHTYPE) if bunch["reliable"] or bunch["open"] else 0
        bunch["bits"] = reader.int(max_packet * 8)
    except StreamError:
        return None, "Bunch header overflowed"
    header_end = reader.pos
    try:
        bunch["data"] = reader.raw(bunch["bits"]).hex()
    except StreamError:
        return None, "Bunch data overflowed (%d %d+%d/%d)" % (start, header_end, bunch["bits"], reader.count)
    return bunch, None


def decode(datagram, max_packet):
    count, fault = packet_bits(datagram)
    result = {"number": None, "items": [], "fault": fault}
    if fault:
        return result
    reader = BitReader(datagram, count)
    try:
        result["number"] = reader.int(MAX_PACKETID)
    except StreamError:
        result["fault"] = "Packet number overflowed"
        return result
    while reader.pos < reader.count:
        if reader.bit():
            try:
                result["items"].append(["ack", reader.int(MAX_PACKETID)])
            except StreamError:
                result["fault"] = "Bunch missing ack"
                return result
            continue
        bunch, fault = decode_bunch(reader, max_packet)
        if fault:
            result["fault"] = fault
            return result
        result["items"].append(["bunch", bunch])
    return result


def encode_bunch(writer, bunch, max_packet):
    data = bytes.fromhex(bunch.get("data", ""))
    bits = bunch.get("bits", len(data) * 8)
    is_open, close, reliable = bunch.get("open", 0), bunch.get("close", 0), bunch.get("reliable", 0)
    writer.bit(0)
    writer.bit(is_open or close)
    if is_open or close:
        writer.bit(is_open)
        writer.bit(close)
    writer.bit(reliable)
    writer.int(bunch["ch"], MAX_CHANNELS)
    if reliable:
        writer.int(bunch.get("seq", 0) % MAX_CHSEQUENCE, MAX_CHSEQUENCE)
    if reliable or is_open:
        writer.int(bunch.get("type", 0), MAX_CHTYPE)
    writer.int(bunch.get("length", bits), max_packet * 8)
    writer.raw(data, bits)


def encode(packet, max_packet):
    if "raw" in packet:
        return bytes.fromhex(packet["raw"])
    writer = BitWriter()
    writer.int(packet["number"] % MAX_PACKETID, MAX_PACKETID)
    for kind, value in packet.get("items", []):
        if kind == "ack":
            writer.bit(1)
            writer.int(value % MAX_PACKETID, MAX_PACKETID)
        elif kind == "bunch":
            encode_bunch(writer, value, max_packet)
        else:
            raise StreamError("unknown item %r" % kind)
    if "cut" in packet:
        del writer.bits[packet["cut"]:]
    if packet.get("trailer", True):
        writer.bit(1)
    while len(writer.bits) % 8:
        writer.bit(0)
    return writer.data()


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "decode":
            for line in sys.stdin:
                print(json.dumps(decode(bytes.fromhex(line.strip()), int(argv[2]))))
        elif len(argv) == 3 and argv[1] == "encode":
            for packet in json.load(sys.stdin):
                print(encode(packet, int(argv[2])).hex())
        else:
            sys.stderr.write(__doc__)
            return 2
    except (StreamError, ValueError, KeyError, IndexError, TypeError) as error:
        sys.stderr.write("packet: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
