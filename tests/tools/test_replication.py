"""Tests of the replication decoder: bunches written bit by bit from the format, read back."""

import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import packet  # noqa: E402
import replication  # noqa: E402
from bitstream import BitWriter  # noqa: E402

CLI = os.path.join(HERE, "replication.py")

TABLE = {
    "channel": 5, "fieldmax": 40, "objectmax": 300, "namemax": 90,
    "objects": {"17": {"name": "Game.Thing", "class": True}, "18": {"name": "Map.Lamp"}},
    "fields": {
        "3": {"name": "Role", "type": "byte", "enum": 5},
        "4": {"name": "Style", "type": "byte"},
        "5": {"name": "Count", "type": "int"},
        "6": {"name": "Scale", "type": "float"},
        "7": {"name": "bOn", "type": "bool"},
        "8": {"name": "Label", "type": "str"},
        "9": {"name": "Tag", "type": "name"},
        "10": {"name": "Target", "type": "object"},
        "11": {"name": "Location", "type": "vector"},
        "12": {"name": "Rotation", "type": "rotator"},
        "13": {"name": "Shape", "type": "plane"},
        "14": {"name": "Slots", "type": "int", "dim": 3},
        "39": {"name": "Heard", "function": True, "parms": ["int", "bool", "str", "float"]},
    },
}
LAYOUT = replication.Layout(TABLE)


def raw(writer, fmt, value):
    data = struct.pack(fmt, value)
    writer.raw(data, len(data) * 8)


def bunch_of(writer, **header):
    return dict({"open": 0, "close": 0, "reliable": 0, "data": writer.data().hex(), "bits": len(writer.bits)}, **header)


def decoded(writer, **header):
    return replication.decode_bunch(bunch_of(writer, **header), 7, LAYOUT)


class ValueTest(unittest.TestCase):
    def test_each_type(self):
        def string(w):
            w.raw(bytes([3]), 8)
            w.raw(b"hi\0", 24)

        def vector(w):
            w.int(7, 16)  # 2^8 biases components below 256
            for component in (200, -3, 0):
                w.int(component + 256, 512)

        def rotator(w):
            w.bit(1)
            w.raw(bytes([0x40]), 8)
            w.bit(0)
            w.bit(1)
            w.raw(bytes([0xFF]), 8)

        cases = [
            ("enum byte in 3 bits", 3, lambda w: w.int(4, 8), 4),
            ("plain byte", 4, lambda w: w.raw(bytes([200]), 8), 200),
            ("int", 5, lambda w: raw(w, "<i", -9), -9),
            ("float", 6, lambda w: raw(w, "<f", 1.5), 1.5),
            ("bool", 7, lambda w: w.bit(1), 1),
            ("string", 8, string, "hi"),
            ("name", 9, lambda w: w.int(12, 91), 12),
            ("no name", 9, lambda w: w.int(90, 91), None),
            ("null object", 10, lambda w: (w.bit(1), w.int(0, 1023)), None),
            ("a channel's actor", 10, lambda w: (w.bit(1), w.int(6, 1023)), ["channel", 6]),
            ("a named package object", 10, lambda w: (w.bit(0), w.int(18, 300)), "Map.Lamp"),
            ("an unnamed package object", 10, lambda w: (w.bit(0), w.int(19, 300)), ["object", 19]),
            ("vector", 11, vector, [200, -3, 0]),
            ("rotator", 12, rotator, [0x4000, 0, 0xFF00]),
            ("plane", 13, lambda w: [raw(w, "<h", v) for v in (1, -2, 300, 0)], [1, -2, 300, 0]),
        ]
        for name, index, write, value in cases:
            with self.subTest(name):
                writer = BitWriter()
                writer.int(index, 40)
                write(writer)
                result = decoded(writer)
                self.assertEqual(result["items"], [["value", TABLE["fields"][str(index)]["name"], 0, value]])
                self.assertEqual((result["left"], result["fault"]), (0, None))

    def test_element_of_an_array(self):
        writer = BitWriter()
        writer.int(14, 40)
        writer.raw(bytes([2]), 8)
        raw(writer, "<i", 5)
        writer.int(14, 40)
        writer.raw(bytes([3]), 8)  # beyond the array: the receiver stops here
        raw(writer, "<i", 6)
        result = decoded(writer)
        self.assertEqual(result["items"], [["value", "Slots", 2, 5]])
        self.assertIn("beyond", result["fault"])


class BunchTest(unittest.TestCase):
    def test_opening_with_a_class_carries_the_location(self):
        writer = BitWriter()
        writer.bit(0)
        writer.int(17, 300)
        for coordinate in (1.0, -2.5, 3.0):
            raw(writer, "<f", coordinate)
        writer.int(5, 40)
        raw(writer, "<i", 4)
        result = decoded(writer, open=1, reliable=1)
        self.assertEqual(result["spawn"], {"object": "Game.Thing", "location": [1.0, -2.5, 3.0]})
        self.assertEqual(result["items"], [["value", "Count", 0, 4]])
        self.assertEqual(result["left"], 0)

    def test_opening_with_an_actor_has_no_location(self):
        writer = BitWriter()
        writer.bit(0)
        writer.int(18, 300)
        writer.int(7, 40)
        writer.bit(1)
        result = decoded(writer, open=1, reliable=1)
        self.assertEqual(result["spawn"], {"object": "Map.Lamp"})
        self.assertEqual(result["items"], [["value", "bOn", 0, 1]])

    def test_calls(self):
        cases = [
            ("all zero: one bit a parameter", [0, 0, 0, 0], [0, False, None, None]),
            ("every value", [1, 1, 1, 1], [-7, True, "x", 0.25]),
        ]
        for name, present, expected in cases:
            with self.subTest(name):
                writer = BitWriter()
                writer.int(39, 40)
                writer.bit(present[0])
                if present[0]:
                    raw(writer, "<i", -7)
                writer.bit(present[1])
                writer.bit(present[2])
                if present[2]:
                    writer.raw(bytes([2]), 8)
                    writer.raw(b"x\0", 16)
                writer.bit(present[3])
                if present[3]:
                    raw(writer, "<f", 0.25)
                result = decoded(writer)
                expected[0] = expected[0] if present[0] else None
                expected[1] = present[1]
                self.assertEqual(result["items"], [["call", "Heard", expected]])
                self.assertEqual(result["left"], 0)

    def test_what_is_not_accounted_for(self):
        cases = [
            ("an unknown field and what follows", lambda w: (w.int(20, 40), w.bit(1)), "field 20"),
            ("a cut value", lambda w: (w.int(5, 40), w.raw(b"\x01\x02", 16)), "asked"),
        ]
        for name, write, fault in cases:
            with self.subTest(name):
                writer = BitWriter()
                write(writer)
                result = decoded(writer)
                self.assertIn(fault, result["fault"])
                self.assertGreater(result["left"], 0)


class CommandTest(unittest.TestCase):
    def test_bunches_of_the_channel_from_datagrams(self):
        writer = BitWriter()
        writer.int(5, 40)
        raw(writer, "<i", 8)
        data = writer.data().hex()
        datagrams = [packet.encode({"number": n, "items": [
            ["ack", 2],
            ["bunch", {"ch": 0, "reliable": 1, "type": 1, "data": "ff", "bits": 8}],
            ["bunch", {"ch": 5, "data": data, "bits": len(writer.bits)}]]}, 512).hex() for n in (3, 4)]
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as layout:
            json.dump(TABLE, layout)
        try:
            run = subprocess.run([sys.executable, CLI, layout.name], input="\n".join(datagrams) + "\n",
                                 capture_output=True, text=True, check=True)
        finally:
            os.unlink(layout.name)
        lines = [json.loads(line) for line in run.stdout.splitlines()]
        self.assertEqual([line["packet"] for line in lines], [3, 4])
        self.assertEqual([line["items"] for line in lines], [[["value", "Count", 0, 8]]] * 2)


if __name__ == "__main__":
    unittest.main()
