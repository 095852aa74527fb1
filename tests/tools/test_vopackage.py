"""Tests of the package tool: byte forms, fixtures, generate -> dump round trips, check."""

import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from vopackage import codec, fixtures, records, tags  # noqa: E402
from vopackage.check import check_package  # noqa: E402
from vopackage.reader import read_package  # noqa: E402
from vopackage.writer import Namer, build  # noqa: E402

CLI = os.path.join(HERE, "vopackage.py")
VALID_FIXTURES = ["minimal73", "sample61", "sample63", "sample67", "sample73",
                  "heritage67-empty", "tags73"]


def namer(*texts, schema=None):
    return Namer(list(texts), schema or {})


def dump(data, schema=None):
    return read_package(data, schema).to_json()


class PackedIndexTest(unittest.TestCase):
    FORMS = [
        (0, "00"), (1, "01"), (63, "3f"), (64, "4001"), (-1, "81"), (-63, "bf"), (-64, "c001"),
        (8191, "7f7f"), (8192, "408001"), (0x7FFFFFFF, "7fffffff0f"),
        (-0x80000000, "c080808010"), (-0x7FFFFFFF, "ffffffff0f"),
    ]

    def test_forms_and_round_trip(self):
        for value, form in self.FORMS:
            with self.subTest(value=value):
                self.assertEqual(codec.encode_packed(value).hex(), form)
                read, minimal = codec.Cursor(bytes.fromhex(form)).packed()
                self.assertEqual((read, minimal), (value, True))

    def test_longer_forms_read_but_are_not_minimal(self):
        for form, value in (("4000", 0), ("80", 0), ("4180", 1), ("41808000", 1)):
            with self.subTest(form=form):
                self.assertEqual(codec.Cursor(bytes.fromhex(form + "00")).packed(), (value, False))

    def test_truncated_form_is_a_format_error(self):
        with self.assertRaises(codec.FormatError):
            codec.Cursor(bytes.fromhex("40")).packed()


class StringTest(unittest.TestCase):
    def test_counted_string_forms(self):
        self.assertEqual(codec.encode_fstring("").hex(), "00")
        self.assertEqual(codec.encode_fstring("ab").hex(), "03616200")
        self.assertEqual(codec.encode_fstring("\xe9").hex(), "02e900")
        self.assertEqual(codec.Cursor(bytes.fromhex("0100")).fstring(), ("", 1, True))

    def test_wide_string_maps_large_units_to_127(self):
        data = bytes([0x83]) + struct.pack("<3H", 65, 300, 0)
        self.assertEqual(codec.Cursor(data).fstring()[0], "A\x7f")

    def test_name_entry_forms_by_version(self):
        self.assertEqual(codec.encode_name_entry("Core", 0x10, 64).hex(), "05436f72650010000000")
        self.assertEqual(codec.encode_name_entry("Core", 0x10, 63).hex(), "436f72650010000000")


class TagFormTest(unittest.TestCase):
    def encode(self, tag, *extra_names):
        return tags.encode_tag(tag, namer("None", tag["name"], *extra_names))

    def test_index_forms(self):
        for index, form in ((3, "03"), (127, "7f"), (128, "8080"), (200, "80c8"),
                            (16383, "bfff"), (16384, "c0004000"), (20000, "c0004e20")):
            with self.subTest(index=index):
                self.assertEqual(codec.encode_tag_index(index).hex(), form)
                self.assertEqual(codec.Cursor(bytes.fromhex(form)).tag_index(), (index, True))

    def test_documented_tag_bytes(self):
        cases = [
            ({"name": "A", "type": "int", "value": 5}, "012205000000"),
            ({"name": "A", "type": "int", "index": 3, "value": 5}, "01a20305000000"),
            ({"name": "A", "type": "int", "index": 200, "value": 5}, "01a280c805000000"),
            ({"name": "A", "type": "int", "index": 20000, "value": 5}, "01a2c0004e2005000000"),
            ({"name": "A", "type": "bool", "value": True}, "01d300"),
            ({"name": "A", "type": "bool", "value": False}, "015300"),
        ]
        for tag, form in cases:
            with self.subTest(tag=tag):
                self.assertEqual(self.encode(tag).hex(), form)

    def test_struct_tag_names_its_structure(self):
        data = self.encode({"name": "A", "type": "struct", "struct": "Vector",
                            "value": [1.0, 2.0, 3.0]}, "Vector")
        self.assertEqual(data[:3].hex(), "013a02")  # name, type 10 with size code 3, Vector
        self.assertEqual(struct.unpack("<3f", data[3:]), (1.0, 2.0, 3.0))

    def test_size_code_boundaries(self):
        for size, code in ((0, 5), (1, 0), (2, 1), (3, 5), (4, 2), (12, 3), (16, 4), (255, 5),
                           (256, 6), (65535, 6), (65536, 7)):
            with self.subTest(size=size):
                self.assertEqual(tags.size_code_for(size), code)

    def test_long_strings_take_the_wide_size_codes(self):
        long_tag = self.encode({"name": "A", "type": "str", "value": "x" * 300})
        self.assertEqual(long_tag[1] >> 4, 6)
        self.assertEqual(struct.unpack("<H", long_tag[2:4])[0], 303)
        huge_tag = self.encode({"name": "A", "type": "str", "value": "x" * 65532})
        self.assertEqual(huge_tag[1] >> 4, 7)
        self.assertEqual(struct.unpack("<i", huge_tag[2:6])[0], 65536)


class FixtureTagsTest(unittest.TestCase):
    """tags73 read back tag by tag: every size code, every element index form."""

    @classmethod
    def setUpClass(cls):
        cls.desc = fixtures.tags_fixture()
        cls.data = build(cls.desc)
        package = read_package(cls.data, cls.desc["schema"])
        export = package.exports[0]
        cursor = codec.Cursor(cls.data, export["serial_offset"],
                              export["serial_offset"] + export["serial_size"])
        cls.decoded = tags.read_properties(cursor, package.name_texts(), cls.desc["schema"])
        cls.decoded.pop()  # the None tag
        cls.package = package

    def test_every_size_code_occurs(self):
        codes = {tag.info >> 4 & 7 for tag in self.decoded}
        self.assertEqual(codes, set(range(8)))

    def test_values_read_back_as_written(self):
        written = self.desc["exports"][0]["properties"]
        self.assertEqual([t.description for t in self.decoded], written)
        self.assertEqual(self.package.faults, [])

    def test_without_schema_unknown_forms_stay_raw(self):
        values = dump(self.data)["exports"][0]["data"][0]["properties"]
        pair = next(v for v in values if v["name"] == "Pair")
        self.assertEqual(pair["raw"], "0102")
        array = next(v for v in values if v["name"] == "DynArray")
        self.assertEqual(array["raw"], "03010000000200000003000000")


class RoundTripTest(unittest.TestCase):
    def test_sample_reads_back_at_every_version(self):
        for version in (61, 63, 67, 73):
            with self.subTest(version=version):
                desc = fixtures.sample(version)
                out = dump(build(desc))
                self.assertEqual(out["faults"], [])
                self.assertEqual(out["version"], version)
                self.assertEqual(out["package_flags"], 1)
                self.assertEqual([n["text"] for n in out["names"]],
                                 [n if isinstance(n, str) else n["text"] for n in desc["names"]])
                self.assertEqual(out["names"][22]["flags"], 0x00010010)
                self.assertEqual(out["names"][23]["flags"], 0)
                self.assertEqual(out["imports"][5]["path"], "Engine.Sounds.Boom")
                self.assertEqual(out["exports"][2]["path"], "Thing.Inner")
                for got, want in zip(out["exports"], desc["exports"]):
                    self.assertEqual((got["class"], got["super"], got["outer"], got["name"],
                                      got["flags"]),
                                     (want["class"], want.get("super", 0), want.get("outer", 0),
                                      want["name"], want["flags"]))
                thing = out["exports"][1]["data"][0]["properties"]
                self.assertEqual(thing, desc["exports"][1]["properties"])
                self.assertEqual(out["exports"][5]["data"], desc["exports"][5]["data"])

    def test_guid_and_generations(self):
        out = dump(build(fixtures.sample(73)))
        self.assertEqual(out["guid"], fixtures.SAMPLE_GUID)
        self.assertEqual(out["generations"], [[4, 20], [6, 24]])
        old = dump(build(fixtures.sample(67)))
        self.assertEqual(old["heritage"], [[1, 0, 0, 0], [2, 0, 0, 0], fixtures.SAMPLE_GUID])
        self.assertEqual(old["guid"], fixtures.SAMPLE_GUID)
        empty = dump(fixtures.fixture_bytes("heritage67-empty"))
        self.assertEqual((empty["heritage"], empty["guid"]), ([], [0, 0, 0, 0]))

    def test_name_text_form_follows_the_version(self):
        for version, first in ((63, b"None\0"), (64, b"\x05None\0"), (73, b"\x05None\0")):
            data = build({"version": version, "names": ["None"]})
            offset = struct.unpack_from("<i", data, 16)[0]
            self.assertEqual(data[offset:offset + len(first)], first)

    def test_lazy_array_skip_offset_from_version_62(self):
        for version in (61, 62, 73):
            with self.subTest(version=version):
                data = build(fixtures.sample(version))
                mesh = read_package(data).exports[4]
                start = mesh["serial_offset"] + 1  # after the None tag
                if version <= 61:
                    self.assertEqual(data[start:start + 13].hex(),
                                     "03" "010000000200000003000000")
                    continue
                skip = struct.unpack_from("<i", data, start)[0]
                self.assertEqual(skip, start + 4 + 13)
                self.assertEqual(struct.unpack_from("<i", data, skip)[0], skip + 4 + 3)

    def test_dump_rebuilds_the_same_bytes(self):
        for name in VALID_FIXTURES:
            with self.subTest(fixture=name):
                data = fixtures.fixture_bytes(name)
                self.assertEqual(build(dump(data)), data)

    def test_private_export_and_empty_entry(self):
        out = dump(build(fixtures.sample(73)))
        self.assertFalse(out["exports"][2]["flags"] & fixtures.RF_PUBLIC)
        empty = out["exports"][3]
        self.assertEqual((empty["class"], empty["name"], empty["serial_size"], empty["data"]),
                         (0, "None", 0, []))


class CheckTest(unittest.TestCase):
    CORRUPT = {
        "bad-tag": "tag 0x12345678",
        "bad-name-count": "NameCount 1000",
        "bad-import-count": "ImportCount -1 is negative",
        "bad-export-count": "entry 6 of ExportCount 7",
        "bad-table-offset": "ImportOffset 0x100000 lies outside the file",
        "bad-name-length": "5000 bytes needed",
        "long-name": "names[23]: name of 64 characters is longer than 63",
        "bad-name-index": "ObjectName 200 outside the name table",
        "bad-class-index": "ClassIndex -99 names import 98 of 6",
        "bad-outer-index": "PackageIndex 99 names export 98 of 6",
        "outer-cycle": "chain of outers loops",
        "serial-offset-beyond": "lies beyond the file",
        "serial-size-beyond": "lies beyond the file",
        "bad-tag-size": "value of Health: 400 bytes needed",
        "bad-tag-name": "name index 77 outside the name table",
        "unterminated-tags": "tag name: 1 bytes needed",
        "truncated": "beyond the end of the file",
        "nonminimal73": "size code 7, not 2",
    }

    def test_valid_fixtures_pass(self):
        for name in VALID_FIXTURES:
            with self.subTest(fixture=name):
                self.assertEqual(check_package(fixtures.fixture_bytes(name)), [])

    def test_every_corrupt_fixture_is_refused(self):
        corrupt = [n for n in fixtures.FIXTURES if n not in VALID_FIXTURES]
        self.assertEqual(sorted(corrupt), sorted(self.CORRUPT))
        for name, expected in self.CORRUPT.items():
            with self.subTest(fixture=name):
                faults = check_package(fixtures.fixture_bytes(name))
                self.assertTrue(any(expected in f for f in faults), faults)

    def test_non_shortest_forms_are_each_reported(self):
        faults = "\n".join(check_package(fixtures.fixture_bytes("nonminimal73")))
        for expected in ("element index 3 of IntArray", "element index 0 of IntArray",
                         "old string type 7", "tag name index is not in its shortest form"):
            self.assertIn(expected, faults)

    def test_region_order_and_gaps(self):
        desc = fixtures.sample(73)
        desc["region_order"] = ["imports", "names", "data", "exports"]
        self.assertTrue(any("name table begins" in f for f in check_package(build(desc))))
        desc = fixtures.sample(73)
        desc["append"] = "00"
        self.assertTrue(any("1 bytes follow the export table" in f
                            for f in check_package(build(desc))))

    def test_value_and_flag_faults(self):
        desc = fixtures.sample(73)
        desc["exports"][1]["properties"][5]["value"] = 40
        desc["exports"][1]["flags"] |= 0x00000800
        desc["exports"][2]["properties"].append({"name": "Count", "type": "int", "index": 3,
                                                 "value": 8})
        desc["exports"][3]["flags"] = 4
        faults = "\n".join(check_package(build(desc)))
        self.assertIn("value of Target 40 names export 39 of 6", faults)
        self.assertIn("exports[3]: no serial data", faults)
        self.assertIn("ObjectFlags 0x00070804 hold bits outside 0x067F0025", faults)
        self.assertIn("Count[3] is stored twice", faults)

    def test_generations_must_end_with_the_counts(self):
        desc = fixtures.sample(73)
        desc["generations"] = [[6, 24], [5, 24]]
        faults = "\n".join(check_package(build(desc)))
        self.assertIn("last generation [5, 24] is not {ExportCount, NameCount} [6, 24]", faults)
        self.assertIn("generation [5, 24] follows the larger [6, 24]", faults)


class UseOrderTest(unittest.TestCase):
    """Uses of the package below: Core 4 (import name, two class packages, an outer's name);
    Health, None and the package's own name Pkg 2 each; every other name 1. Imports
    Object and Core 2 each (both classes climb to Core); exports A 1 (B's Target), B 0."""

    def desc(self):
        return {"version": 73, "names": ["Core", "Health", "None", "Pkg", "A", "B", "Package",
                                         "Class", "Object", "Target"],
                "imports": [{"class_package": "Core", "class_name": "Class", "outer": -2,
                             "name": "Object"},
                            {"class_package": "Core", "class_name": "Package", "outer": 0,
                             "name": "Core"}],
                "exports": [{"class": -1, "name": "A", "flags": 0x70004, "properties": [
                                {"name": "Health", "type": "int", "value": 5}]},
                            {"class": -1, "name": "B", "flags": 0x70004, "properties": [
                                {"name": "Health", "type": "int", "value": 6},
                                {"name": "Target", "type": "object", "value": 1}]}]}

    def test_ordered_package_passes(self):
        notes = []
        self.assertEqual(check_package(build(self.desc()), use_order=True, notes=notes), [])
        self.assertEqual(notes, [])

    def test_unordered_tables_are_reported(self):
        desc = self.desc()
        desc["names"][0], desc["names"][6] = desc["names"][6], desc["names"][0]
        faults = check_package(build(desc), use_order=True)
        self.assertTrue(any("names[6] Core is used 4 times" in f for f in faults), faults)
        desc = self.desc()
        desc["exports"].reverse()
        desc["exports"][0]["properties"][1]["value"] = 2
        faults = check_package(build(desc), use_order=True)
        self.assertTrue(any("exports[1] A is used 1 times" in f for f in faults), faults)

    def test_undecidable_package_is_a_note(self):
        notes = []
        self.assertEqual(check_package(fixtures.fixture_bytes("sample73"), use_order=True,
                                       notes=notes), [])
        self.assertIn("conforming save", notes[0])


class URLRecordTest(unittest.TestCase):
    URL = {"protocol": "tarvex", "host": "10.0.0.5", "map": "Town", "portal": "",
           "options": ["Name=Ann", "PUSH"], "port": 7778, "valid": 1}

    def test_archive_order_and_round_trip(self):
        data = records.encode_url(self.URL)
        self.assertEqual(data[:8], b"\x07tarvex\0")  # the count counts the terminator
        self.assertEqual(data[-8:], struct.pack("<ii", 7778, 1))
        self.assertEqual(records.read_url(data), self.URL)

    def test_damaged_records_are_format_errors(self):
        data = records.encode_url(self.URL)
        options_at = len(b"".join(codec.encode_fstring(self.URL[key])
                                  for key in records.URL_STRINGS))
        too_many = data[:options_at] + codec.encode_packed(1000) + data[options_at + 1:]
        for damaged in (data[:-1], data + b"\0", too_many):
            with self.assertRaises(codec.FormatError):
                records.read_url(damaged)


class CommandLineTest(unittest.TestCase):
    def run_cli(self, *args, stdin=None):
        return subprocess.run([sys.executable, CLI, *args], input=stdin, capture_output=True,
                              text=True, check=False)

    def test_generate_dump_check(self):
        desc = fixtures.sample(63)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "out.u")
            result = self.run_cli("generate", "-", path, stdin=json.dumps(desc))
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(path, "rb") as stream:
                self.assertEqual(stream.read(), build(desc))
            inline = self.run_cli("generate", json.dumps(desc), path + "2")
            self.assertEqual(inline.returncode, 0, inline.stderr)
            with open(path + "2", "rb") as stream:
                self.assertEqual(stream.read(), build(desc))
            out = json.loads(self.run_cli("dump", path).stdout)
            self.assertEqual(out["exports"][1]["data"][0]["properties"][0]["value"], 5)
            self.assertEqual(self.run_cli("check", path).returncode, 0)

    def test_fixture_and_failing_check(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "bad.u")
            self.assertEqual(self.run_cli("fixture", "bad-class-index", path).returncode, 0)
            result = self.run_cli("check", path)
            self.assertEqual(result.returncode, 1)
            self.assertIn("ClassIndex -99", result.stdout)
        listed = self.run_cli("fixture", "--list").stdout
        usage = self.run_cli("--help").stdout
        for name in fixtures.FIXTURES:
            self.assertIn(name, listed)
            self.assertIn(name, usage)

    def test_url_record(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "url.bin")
            with open(path, "wb") as stream:
                stream.write(records.encode_url(URLRecordTest.URL))
            self.assertEqual(json.loads(self.run_cli("url", path).stdout), URLRecordTest.URL)
            with open(path, "ab") as stream:
                stream.write(b"\0")
            result = self.run_cli("url", path)
            self.assertEqual(result.returncode, 1)
            self.assertIn("follow the URL record", result.stdout)


if __name__ == "__main__":
    unittest.main()
