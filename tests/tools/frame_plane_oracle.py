#!/usr/bin/env python3
"""Checks node planes carried into an owner's frame against a double-precision reference.

The cases file holds 32-bit floats as 8 hex digits:
    frame OX OY OZ XX XY XZ YX YY YZ ZX ZY ZZ
                             the owner's frame: its origin O and axes X, Y, Z
    plane NX NY NZ W CX CY CZ CW
                             a node plane (N, W) and the engine's plane carried by the
                             frame before it

Expected, bit for bit: N' = (X.N, Y.N, Z.N) and O' = (X.O, Y.O, Z.O), each dot product formed
in double precision from the floats and rounded to a float once; W' = W - N'.O', formed in
double precision from the floats and rounded once. Exits with 1 and lists the
disagreements when any case fails.
"""
import struct
import sys


def float_of(text):
    return struct.unpack("<f", struct.pack("<I", int(text, 16)))[0]


def narrow(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def bits(value):
    return "%08x" % struct.unpack("<I", struct.pack("<f", value))[0]


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def carried(frame, plane):
    origin, axes = frame[0:3], (frame[3:6], frame[6:9], frame[9:12])
    normal = [narrow(dot(axis, plane[0:3])) for axis in axes]
    reach = [narrow(dot(axis, origin)) for axis in axes]
    return normal + [narrow(plane[3] - dot(normal, reach))]


def main():
    frame = None
    failures = []
    cases = 0
    with open(sys.argv[1], encoding="ascii") as cases_file:
        for number, line in enumerate(cases_file, 1):
            words = line.split()
            if words[0] == "frame":
                frame = [float_of(word) for word in words[1:13]]
                continue
            values = [float_of(word) for word in words[1:9]]
            expected = [bits(value) for value in carried(frame, values[0:4])]
            engine = [bits(value) for value in values[4:8]]
            cases += 1
            if expected != engine:
                failures.append("line %d: engine %s, expected %s" % (number, " ".join(engine), " ".join(expected)))
    if not cases:
        failures.append("no planes to check")
    for failure in failures[:20]:
        print(failure)
    if failures:
        print("%d of %d planes disagree" % (len(failures), cases))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
