"""Named packages for the loader's tests. Each is a description for `writer.build`, so the
description itself documents the bytes. `FIXTURES` lists them with one line each (printed
by `fixture --list`); the usage text of the command line prints this description.

The sample packages hold the same objects at every version (61, 63, 67, 73):

  names    None, Core, Package, Class, Object, Engine, Actor, Sounds, Sound, Boom, TestClass,
           Thing, Inner, Mesh0, Stateful, Health, Speed, bActive, Tag, Greeting, Target,
           Count (flags 0x00070010), ClientOnly (flags 0x00010010: kept only in a client
           run), Unflagged (flags 0: kept in no run): 24 names
  imports  0 Core (Core.Package), 1 Core.Object (Core.Class), 2 Engine (Core.Package),
           3 Engine.Actor (Core.Class), 4 Engine.Sounds (Core.Package),
           5 Engine.Sounds.Boom (Engine.Sound)
  exports  0 TestClass: a class (class 0), super Core.Object (-2), data raw DEADBEEF
           1 Thing (Core.Object, public): Health=5 (int), Speed=1.5 (float), bActive=true,
             Tag=ClientOnly (name), Greeting="Hello" (str), Target=-6 (Boom)
           2 Inner (Core.Object, outer Thing, private: no RF_Public): Count[3]=7 (int)
           3 the empty entry a conforming save leaves for a deleted export: class 0, name
             None, flags 0, no serial data (SerialSize 0, so no SerialOffset)
           4 Mesh0 (Engine.Actor): no tagged values (None), then a lazy array of the ints
             1, 2, 3, a lazy array of the 2 bytes 01 02 and the int32 0x12345678; from
             version 62 each lazy array has its 4-byte skip offset
           5 Stateful (Core.Object, RF_HasStateFrame): state frame node 1, state node 1,
             probe mask 0xFFFFFFFF00000000, latent action 0, code offset 16; Health=9
  summary  package flags 0x0001; version 68 and up: GUID 11111111-22222222-33333333-
           44444444 and the generations {4, 20}, {6, 24}; below 68: a heritage list of the
           GUIDs 1-0-0-0, 2-0-0-0 and then the package GUID, right after the summary
  All public exports carry the flags 0x00070004 (load for client, server, editor; public).

"tags73" holds one export Tags (Core.Object) with a value for every size code and element
index form (see `tags_fixture`); "nonminimal73" forms a reader accepts but the writer never
writes (see `nonminimal_fixture`). The "bad-*", "outer-cycle", "long-name", "serial-*",
"unterminated-tags" and "truncated" packages are sample73 with one fault each; `check`
refuses every one of them.
"""

from .writer import build

SAMPLE_GUID = [0x11111111, 0x22222222, 0x33333333, 0x44444444]
RF_PUBLIC = 0x00000004
RF_LOAD_ALL = 0x00070000
RF_HAS_STATE_FRAME = 0x02000000
PUBLIC = RF_LOAD_ALL | RF_PUBLIC


def sample(version):
    names = ["None", "Core", "Package", "Class", "Object", "Engine", "Actor", "Sounds",
             "Sound", "Boom", "TestClass", "Thing", "Inner", "Mesh0", "Stateful",
             "Health", "Speed", "bActive", "Tag", "Greeting", "Target", "Count",
             {"text": "ClientOnly", "flags": 0x00010010}, {"text": "Unflagged", "flags": 0}]
    desc = {
        "version": version,
        "package_flags": 0x0001,
        "names": names,
        "imports": [
            {"class_package": "Core", "class_name": "Package", "outer": 0, "name": "Core"},
            {"class_package": "Core", "class_name": "Class", "outer": -1, "name": "Object"},
            {"class_package": "Core", "class_name": "Package", "outer": 0, "name": "Engine"},
            {"class_package": "Core", "class_name": "Class", "outer": -3, "name": "Actor"},
            {"class_package": "Core", "class_name": "Package", "outer": -3, "name": "Sounds"},
            {"class_package": "Engine", "class_name": "Sound", "outer": -5, "name": "Boom"},
        ],
        "exports": [
            {"class": 0, "super": -2, "name": "TestClass", "flags": PUBLIC,
             "data": [{"raw": "deadbeef"}]},
            {"class": -2, "name": "Thing", "flags": PUBLIC, "properties": [
                {"name": "Health", "type": "int", "value": 5},
                {"name": "Speed", "type": "float", "value": 1.5},
                {"name": "bActive", "type": "bool", "value": True},
                {"name": "Tag", "type": "name", "value": "ClientOnly"},
                {"name": "Greeting", "type": "str", "value": "Hello"},
                {"name": "Target", "type": "object", "value": -6}]},
            {"class": -2, "outer": 2, "name": "Inner", "flags": RF_LOAD_ALL, "properties": [
                {"name": "Count", "type": "int", "index": 3, "value": 7}]},
            {"class": 0, "name": "None", "flags": 0},
            {"class": -4, "name": "Mesh0", "flags": PUBLIC, "data": [
                {"properties": []},
                {"lazy_array": {"type": "int", "values": [1, 2, 3]}},
                {"lazy_array": {"raw": "0102", "count": 2}},
                {"int32": 0x12345678}]},
            {"class": -2, "name": "Stateful", "flags": PUBLIC | RF_HAS_STATE_FRAME, "data": [
                {"state_frame": {"node": 1, "state_node": 1, "probe_mask": 0xFFFFFFFF00000000,
                                 "latent_action": 0, "code": 16}},
                {"properties": [{"name": "Health", "type": "int", "value": 9}]}]},
        ],
    }
    if version >= 68:
        desc["guid"] = SAMPLE_GUID
        desc["generations"] = [[4, 20], "current"]  # current: {6, 24}
    else:
        desc["heritage"] = [[1, 0, 0, 0], [2, 0, 0, 0], SAMPLE_GUID]
    return desc


def tags_fixture():
    """Export Tags (class Core.Object) with, in this order (size code in brackets):
    ByteValue=200 [0]; EmptyStr="" [0]; Pair=struct Pair {1, 2} (two bytes) [1];
    IntValue=5 [2]; IntNegative=-1 [2]; FloatValue=1.5 [2]; VectorValue=(1,2,3) [3];
    PlaneValue=(1,2,3,4) [4]; ShortStr="Hello" [5]; BoolTrue=true and BoolFalse=false
    [5, size 0]; DynArray=array of int {1,2,3} [5]; NameValue=Engine [0]; ObjectValue=-2 [0];
    IntArray[0]=10, [3]=13 (index byte 03), [200]=14
    (index bytes 80 C8), [20000]=15 (index bytes C0 00 4E 20) [2];
    LongStr=300 x "L" [6, 303 bytes]; HugeStr=65532 x "H" [7, exactly 65536 bytes]."""
    desc = sample(73)
    desc["schema"] = {"structs": {"Pair": ["byte", "byte"]}, "arrays": {"DynArray": "int"}}
    values = [
        {"name": "ByteValue", "type": "byte", "value": 200},
        {"name": "EmptyStr", "type": "str", "value": ""},
        {"name": "Pair", "type": "struct", "struct": "Pair", "value": [1, 2]},
        {"name": "IntValue", "type": "int", "value": 5},
        {"name": "IntNegative", "type": "int", "value": -1},
        {"name": "FloatValue", "type": "float", "value": 1.5},
        {"name": "VectorValue", "type": "struct", "struct": "Vector", "value": [1.0, 2.0, 3.0]},
        {"name": "PlaneValue", "type": "struct", "struct": "Plane", "value": [1.0, 2.0, 3.0, 4.0]},
        {"name": "ShortStr", "type": "str", "value": "Hello"},
        {"name": "BoolTrue", "type": "bool", "value": True},
        {"name": "BoolFalse", "type": "bool", "value": False},
        {"name": "DynArray", "type": "array", "inner": "int", "value": [1, 2, 3]},
        {"name": "NameValue", "type": "name", "value": "Engine"},
        {"name": "ObjectValue", "type": "object", "value": -2},
        {"name": "IntArray", "type": "int", "value": 10},
        {"name": "IntArray", "type": "int", "index": 3, "value": 13},
        {"name": "IntArray", "type": "int", "index": 200, "value": 14},
        {"name": "IntArray", "type": "int", "index": 20000, "value": 15},
        {"name": "LongStr", "type": "str", "value": "L" * 300},
        {"name": "HugeStr", "type": "str", "value": "H" * 65532},
    ]
    desc["exports"] = [{"class": -2, "name": "Tags", "flags": PUBLIC, "properties": values}]
    desc["generations"] = ["current"]
    return desc


def nonminimal_fixture():
    """Export Odd (Core.Object), readable but not as the writer writes it: IntValue=5 stored
    with size code 7, IntArray[3]=13 with a two-byte index (80 03), IntArray[0]=10 with an
    index byte 00, OldString="Old" with the old string type 7, and the closing None as the
    two-byte name index 40 00. `check` reports each form."""
    desc = sample(73)
    desc["exports"] = [{"class": -2, "name": "Odd", "flags": PUBLIC, "data": [
        {"properties": [
            {"name": "IntValue", "type": "int", "value": 5, "size_code": 7},
            {"name": "IntArray", "type": "int", "value": 13, "index": 3, "index_bytes": "8003"},
            {"name": "IntArray", "type": "int", "value": 10, "index_bytes": "00"},
            {"name": "OldString", "type": "string", "value": "Old"}],
         "terminated": False},
        {"raw": "4000"}]}]  # the None tag with a two-byte name index 0
    desc["generations"] = ["current"]
    return desc


def corrupt(change):
    """sample73 with `change` applied to its description."""
    def make():
        desc = sample(73)
        change(desc)
        return desc
    return make


def _set(path, value):
    """A change that sets one entry of the description, making dicts on the way."""
    def change(desc):
        target = desc
        for key in path[:-1]:
            target = target.setdefault(key, {}) if isinstance(target, dict) else target[key]
        target[path[-1]] = value
    return change


def _tag_change(tag):
    def change(desc):
        desc["exports"][1]["properties"][0] = tag
    return change


SAMPLE_SIZE_HINT = 1 << 20  # past the end of every sample file

FIXTURES = {
    "minimal73": (lambda: {"version": 73, "names": ["None"], "generations": ["current"]},
                  "version 73, the name None only, no imports or exports"),
    "sample61": (lambda: sample(61), "sample objects, version 61: zero-terminated names, "
                 "heritage list, lazy arrays without skip offset"),
    "sample63": (lambda: sample(63), "sample objects, version 63: zero-terminated names, "
                 "heritage list, lazy arrays with skip offset"),
    "sample67": (lambda: sample(67), "sample objects, version 67: counted names, heritage list"),
    "sample73": (lambda: sample(73), "sample objects, version 73: GUID and two generations"),
    "heritage67-empty": (lambda: {**sample(67), "heritage": []},
                         "sample objects at version 67 with an empty heritage list (GUID 0)"),
    "tags73": (tags_fixture, "every tag size code and element index form (see tags_fixture)"),
    "nonminimal73": (nonminimal_fixture, "readable forms the writer never writes (see "
                     "nonminimal_fixture)"),
    "bad-tag": (corrupt(_set(["override", "Tag"], 0x12345678)), "summary tag 0x12345678"),
    "bad-name-count": (corrupt(_set(["override", "NameCount"], 1000)),
                       "NameCount 1000: the name table runs past the end of the file"),
    "bad-import-count": (corrupt(_set(["override", "ImportCount"], -1)), "ImportCount -1"),
    "bad-export-count": (corrupt(_set(["override", "ExportCount"], 7)),
                         "ExportCount 7, one more than the table holds"),
    "bad-table-offset": (corrupt(_set(["override", "ImportOffset"], SAMPLE_SIZE_HINT)),
                         "ImportOffset beyond the end of the file"),
    "bad-name-length": (corrupt(_set(["names", 1], {"text": "Core", "stored_count": 5000})),
                        "name 1 stores a length of 5000 characters"),
    "long-name": (corrupt(_set(["names", 23], {"text": "N" * 64, "flags": 0})),
                  "name 23 has 64 characters (the loader keeps at most 63)"),
    "bad-name-index": (corrupt(_set(["imports", 0, "name"], 200)),
                       "import 0's ObjectName is name index 200 of 24"),
    "bad-class-index": (corrupt(_set(["exports", 1, "class"], -99)),
                        "export 1's ClassIndex -99 names no import"),
    "bad-outer-index": (corrupt(_set(["exports", 2, "outer"], 99)),
                        "export 2's PackageIndex 99 names no export"),
    "outer-cycle": (corrupt(_set(["exports", 2, "outer"], 3)),
                    "export 2's outer is itself (PackageIndex 3)"),
    "serial-offset-beyond": (corrupt(_set(["exports", 1, "override"],
                                          {"serial_offset": SAMPLE_SIZE_HINT})),
                             "export 1's SerialOffset lies beyond the end of the file"),
    "serial-size-beyond": (corrupt(_set(["exports", 1, "override"],
                                        {"serial_size": SAMPLE_SIZE_HINT})),
                           "export 1's SerialSize runs past the end of the file"),
    "bad-tag-size": (corrupt(_tag_change({"name": "Health", "type": "int", "value": 5,
                                          "size": 400, "size_code": 6})),
                     "export 1's first tag (Health, int) claims 400 bytes"),
    "bad-tag-name": (corrupt(_tag_change({"name": 77, "type": "int", "value": 5})),
                     "export 1's first tag is named by name index 77 of 24"),
    "unterminated-tags": (corrupt(_set(["exports", 2, "data"],
                                       [{"properties": [{"name": "Count", "type": "int",
                                                         "value": 7}],
                                         "terminated": False}])),
                          "export 2's tagged values run into the end of its data"),
    "truncated": (corrupt(_set(["truncate"], 300)), "sample73 cut after 300 bytes"),
}


def fixture_bytes(name):
    if name not in FIXTURES:
        raise KeyError("no fixture %r (known: %s)" % (name, ", ".join(FIXTURES)))
    return build(FIXTURES[name][0]())


def describe():
    width = max(len(name) for name in FIXTURES)
    return "\n".join("  %-*s  %s" % (width, name, text) for name, (_, text) in FIXTURES.items())
