"""Tests of the bit-stream tool: the format's cases, round trips and its command line."""

import json
import os
import random
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import bitstream  # noqa: E402

CLI = os.path.join(HERE, "bitstream.py")


def bits_of(ops):
    count, data = bitstream.encode(ops)
    return [data[i // 8] >> (i % 8) & 1 for i in range(count)]


class IntegerTest(unittest.TestCase):
    CASES = [
        # value, max, bits sent, value read back
        (5, 8, [1, 0, 1], 5),
        (511, 1023, [1] * 9, 511),
        (512, 1023, [0] * 9 + [1], 512),
        (9, 8, [1, 0, 0], 1),
        (0, 0, [], 0),
        (1, 1, [], 0),
        (3, 2, [1], 1),
        (0xFFFFFFFF, 0xFFFFFFFF, [1] * 31, 0x7FFFFFFF),
        (0x80000000, 0xFFFFFFFF, [0] * 31 + [1], 0x80000000),
    ]

    def test_cases(self):
        for value, maximum, bits, read in self.CASES:
            with self.subTest(value=value, maximum=maximum):
                self.assertEqual(bits_of([["int", value, maximum]]), bits)
                count, data = bitstream.encode([["int", value, maximum]])
                self.assertEqual(bitstream.decode(count, data, [["int", maximum]]), [read])

    def test_cut_integer_is_an_error(self):
        with self.assertRaises(bitstream.StreamError):
            bitstream.decode(10, bytes(2), [["int", 16384]])


class RawBitsTest(unittest.TestCase):
    def test_byte_at_bit_three_straddles_two_bytes(self):
        count, data = bitstream.encode([["bits", 3, "05"], ["bytes", "ff"]])
        self.assertEqual((count, data.hex()), (11, "fd07"))

    def test_bits_past_the_count_are_not_taken(self):
        count, data = bitstream.encode([["bits", 3, "ff"], ["bit", 0], ["bits", 4, "f0"]])
        self.assertEqual((count, data.hex()), (8, "07"))

    def test_over_read_is_an_error(self):
        with self.assertRaises(bitstream.StreamError):
            bitstream.decode(8, b"\x00", [["bits", 9]])

    def test_random_round_trips(self):
        rng = random.Random(7)
        for _ in range(200):
            ops, shapes, expected = [], [], []
            for _ in range(rng.randrange(1, 12)):
                kind = rng.choice(["bit", "bytes", "bits", "int"])
                if kind == "bit":
                    value = rng.randrange(2)
                    ops.append(["bit", value]), shapes.append(["bit"]), expected.append(value)
                elif kind == "bytes":
                    data = bytes(rng.randrange(256) for _ in range(rng.randrange(0, 5)))
                    ops.append(["bytes", data.hex()]), shapes.append(["bytes", len(data)])
                    expected.append(data.hex())
                elif kind == "bits":
                    count = rng.randrange(0, 40)
                    data = bytearray(rng.randrange(256) for _ in range((count + 7) // 8))
                    if count % 8:
                        data[-1] &= (1 << count % 8) - 1
                    ops.append(["bits", count, data.hex()]), shapes.append(["bits", count])
                    expected.append(data.hex())
                else:
                    maximum = rng.choice([2, 8, 1023, 16384, rng.randrange(1, 1 << 32)])
                    value = rng.randrange(maximum)
                    ops.append(["int", value, maximum]), shapes.append(["int", maximum])
                    expected.append(value)
            count, data = bitstream.encode(ops)
            self.assertEqual(bitstream.decode(count, data, shapes), expected)


class CommandLineTest(unittest.TestCase):
    def run_cli(self, args, stdin):
        return subprocess.run([sys.executable, CLI] + args, input=stdin, capture_output=True, text=True)

    def test_encode_then_decode(self):
        encoded = self.run_cli(["encode"], json.dumps([["int", 5, 8], ["bytes", "a1"]]))
        self.assertEqual(encoded.returncode, 0, encoded.stderr)
        result = json.loads(encoded.stdout)
        self.assertEqual(result, {"bits": 11, "data": "0d05"})
        decoded = self.run_cli(["decode", "11", "0d05"], json.dumps([["int", 8], ["bytes", 1]]))
        self.assertEqual(json.loads(decoded.stdout), [5, "a1"])

    def test_errors_exit_with_one(self):
        decoded = self.run_cli(["decode", "3", "00"], json.dumps([["bytes", 1]]))
        self.assertEqual(decoded.returncode, 1)
        self.assertIn("bitstream:", decoded.stderr)


if __name__ == "__main__":
    unittest.main()
