#!/usr/bin/env python3
"""Package files for tests: generate them, dump them as JSON, check their structure.

    vopackage.py generate DESC OUT.u            build the package a JSON description gives:
                                                DESC is a file, - for standard input, or
                                                the JSON text itself ({...})
    vopackage.py fixture NAME OUT.u             build a named fixture package
    vopackage.py fixture --list                 list the fixtures
    vopackage.py dump FILE.u [--schema S.json]  print the package as JSON
    vopackage.py check FILE.u [--schema S.json] [--use-order]
                                                validate; exit 0 when valid, 1 with one
                                                line per fault on standard output
    vopackage.py url FILE                       print the one URL record FILE holds as
                                                JSON (vopackage/records.py)

The description format is in vopackage/writer.py; `dump` prints the same shape (plus the
informational "summary", "file_size", "serial_size", "serial_offset", "path", "class_path"
and "faults"), so a dump can be given back to `generate`. A schema names value types the
tags do not tell: {"structs": {"Pair": ["byte", "byte"]}, "arrays": {"DynArray": "int"}}
(Vector, Rotator, Plane and Color are known). `check --use-order` also requires the tables
to be sorted by use, where the file alone tells every use (vopackage/usecount.py); where it
does not, a note on standard error says why and the check passes.

Fixtures (what each holds, value by value, is in vopackage/fixtures.py and printed below):
    minimal73             the name None only
    sample61, sample63, sample67, sample73
                          the same names, imports, exports, tagged values, lazy arrays,
                          state frame, private export and empty entry at each version;
                          heritage list below 68, GUID and generations from 68
    heritage67-empty      sample67 with an empty heritage list
    tags73                every tag size code (0-7) and element index form
    nonminimal73          forms a reader takes but the writer never writes
    bad-tag, bad-name-count, bad-import-count, bad-export-count, bad-table-offset,
    bad-name-length, long-name, bad-name-index, bad-class-index, bad-outer-index,
    outer-cycle, serial-offset-beyond, serial-size-beyond, bad-tag-size, bad-tag-name,
    unterminated-tags, truncated
                          sample73 with one fault each; `check` refuses each
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vopackage import fixtures  # noqa: E402
from vopackage.codec import FormatError  # noqa: E402
from vopackage.check import check_package  # noqa: E402
from vopackage.reader import read_package  # noqa: E402
from vopackage.records import read_url  # noqa: E402
from vopackage.writer import build  # noqa: E402


def load_json(path):
    """JSON from a file, from standard input ("-"), or given inline (text starting with {)."""
    if path == "-":
        return json.load(sys.stdin)
    if path.lstrip().startswith("{"):
        return json.loads(path)
    with open(path, encoding="utf-8") as stream:
        return json.load(stream)


def write_file(path, data):
    with open(path, "wb") as stream:
        stream.write(data)


def read_file(path):
    with open(path, "rb") as stream:
        return stream.read()


def command_generate(args):
    write_file(args.out, build(load_json(args.desc)))
    return 0


def command_fixture(args):
    if args.list or not args.name:
        print(fixtures.describe())
        return 0
    if not args.out:
        print("fixture: no output file given", file=sys.stderr)
        return 2
    write_file(args.out, fixtures.fixture_bytes(args.name))
    return 0


def compact_json(value, indent=""):
    """JSON with one line for every list or object that holds no list or object."""
    if isinstance(value, (list, dict)) and value:
        items = value.items() if isinstance(value, dict) else [(None, v) for v in value]
        if all(not isinstance(v, (list, dict)) for _, v in items):
            return json.dumps(value)
        inner = indent + " "
        parts = [inner + ("" if key is None else json.dumps(key) + ": ") +
                 compact_json(item, inner) for key, item in items]
        brackets = "{}" if isinstance(value, dict) else "[]"
        return brackets[0] + "\n" + ",\n".join(parts) + "\n" + indent + brackets[1]
    return json.dumps(value)


def command_dump(args):
    schema = load_json(args.schema) if args.schema else None
    package = read_package(read_file(args.file), schema)
    print(compact_json(package.to_json()))
    return 0


def command_check(args):
    schema = load_json(args.schema) if args.schema else None
    notes = []
    faults = check_package(read_file(args.file), schema, use_order=args.use_order, notes=notes)
    for note in notes:
        print("%s: note: %s" % (args.file, note), file=sys.stderr)
    for fault in faults:
        print("%s: %s" % (args.file, fault))
    return 1 if faults else 0


def command_url(args):
    try:
        url = read_url(read_file(args.file))
    except FormatError as error:
        print("%s: %s" % (args.file, error))
        return 1
    print(json.dumps(url))
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(
        description=__doc__ + "\n" + fixtures.__doc__,
        formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    generate = commands.add_parser("generate", help="build a package from a JSON description")
    generate.add_argument("desc")
    generate.add_argument("out")
    generate.set_defaults(run=command_generate)
    fixture = commands.add_parser("fixture", help="build a named fixture package")
    fixture.add_argument("name", nargs="?")
    fixture.add_argument("out", nargs="?")
    fixture.add_argument("--list", action="store_true")
    fixture.set_defaults(run=command_fixture)
    for name, run, text in (("dump", command_dump, "print a package as JSON"),
                            ("check", command_check, "validate a package's structure")):
        sub = commands.add_parser(name, help=text)
        sub.add_argument("file")
        sub.add_argument("--schema")
        if name == "check":
            sub.add_argument("--use-order", action="store_true",
                             help="also require the tables to be ordered by use")
        sub.set_defaults(run=run)
    url = commands.add_parser("url", help="print a serialised URL record as JSON")
    url.add_argument("file")
    url.set_defaults(run=command_url)
    args = parser.parse_args(argv)
    try:
        return args.run(args)
    except (OSError, ValueError, KeyError, TypeError) as error:
        # A missing file, bad JSON or a description the writer cannot build: no package.
        print("vopackage %s: %s" % (args.command, error), file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
