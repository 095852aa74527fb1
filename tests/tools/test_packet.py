"""Tests of the packet tool: the format's sizes, framing faults and round trips."""

import json
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import packet  # noqa: E402

CLI = os.path.join(HERE, "packet.py")


def unreliable(ch, bits=0):
    return ["bunch", {"ch": ch, "data": "00" * ((bits + 7) // 8), "bits": bits}]


class FormatTest(unittest.TestCase):
    def test_keep_alive_of_packet_5(self):
        self.assertEqual(packet.encode({"number": 5}, 512).hex(), "0540")

    def test_item_sizes(self):
        # packet number 14 bits; the end bit and padding come on top
        cases = [
            ([["ack", 3]], 14 + 15),
            ([unreliable(3)], 14 + 25),
            ([unreliable(511)], 14 + 24),
            ([unreliable(512)], 14 + 25),
            ([["bunch", {"ch": 1, "reliable": 1, "seq": 5, "type": 1, "open": 1}]], 14 + 40),
        ]
        for items, bits in cases:
            data = packet.encode({"number": 0, "items": items, "trailer": False}, 512)
            self.assertEqual(len(data), (bits + 7) // 8, items)
            self.assertEqual(packet.packet_bits(packet.encode({"number": 0, "items": items}, 512))[0], bits)

    def test_round_trip(self):
        items = [["ack", 16383], ["bunch", {"open": 1, "close": 0, "reliable": 1, "ch": 1022, "seq": 1023,
                                            "type": 7, "bits": 13, "data": "ff1f"}], unreliable(0, 4015)]
        decoded = packet.decode(packet.encode({"number": 16385, "items": items}, 512), 512)
        self.assertIsNone(decoded["fault"])
        self.assertEqual(decoded["number"], 1)
        self.assertEqual(decoded["items"][0], ["ack", 16383])
        self.assertEqual(decoded["items"][1][1]["seq"], 1023)
        self.assertEqual(decoded["items"][2][1]["bits"], 4015)

    def test_framing_faults(self):
        cases = [
            (b"", "Received zero-size packet"),
            (b"\x05\x00", "Packet missing trailing 1"),
            (b"\x01", "Packet number overflowed"),
        ]
        for datagram, fault in cases:
            self.assertEqual(packet.decode(datagram, 512)["fault"], fault)

    def test_end_bit_at_bit_0_ends_with_the_byte_before(self):
        self.assertEqual(packet.packet_bits(b"\x05\x40\x01")[0], 16)

    def test_cut_items_end_the_packet(self):
        cut_header = packet.encode({"number": 2, "items": [["ack", 1], unreliable(3)], "cut": 14 + 15 + 10}, 512)
        self.assertEqual(packet.decode(cut_header, 512)["fault"], "Bunch header overflowed")
        long_data = {"ch": 3, "data": "ff", "bits": 8, "length": 100}
        decoded = packet.decode(packet.encode({"number": 2, "items": [["ack", 1], ["bunch", long_data]]}, 512), 512)
        self.assertEqual(decoded["items"], [["ack", 1]])
        self.assertEqual(decoded["fault"], "Bunch data overflowed (30 54+100/62)")
        cut_ack = packet.encode({"number": 2, "items": [["ack", 1]], "cut": 20}, 512)
        self.assertEqual(packet.decode(cut_ack, 512)["fault"], "Bunch missing ack")


class CommandLineTest(unittest.TestCase):
    def test_encode_then_decode(self):
        packets = [{"number": 5}, {"raw": "0500"}]
        encoded = subprocess.run([sys.executable, CLI, "encode", "512"], input=json.dumps(packets),
                                 capture_output=True, text=True, check=True).stdout
        self.assertEqual(encoded, "0540\n0500\n")
        decoded = subprocess.run([sys.executable, CLI, "decode", "512"], input=encoded, capture_output=True,
                                 text=True, check=True).stdout.splitlines()
        self.assertEqual(json.loads(decoded[0]), {"number": 5, "items": [], "fault": None})
        self.assertEqual(json.loads(decoded[1])["fault"], "Packet missing trailing 1")


if __name__ == "__main__":
    unittest.main()
