#!/usr/bin/env python3
"""BSP models in package files, read independently of the engine.

    bsp_model.py records FILE.u          one line per node and per surface of every model
                                          (vopackage/model.py gives the line formats)
    bsp_model.py make61 IN.u OUT.u        IN.u (version 62 or later) written again at version
                                          61: each model's arrays moved into database objects
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vopackage import model  # noqa: E402
from vopackage.reader import read_package  # noqa: E402
from vopackage.writer import build, rewrite_description  # noqa: E402

DATABASE_CLASSES = ["Vectors", "Vectors", "BspNodes", "BspSurfs", "Verts"]
LOAD_FLAGS = 0x00070000  # loaded for the client, the server and the editor


def models(package):
    """(export position, tagged values item, fields) of every model."""
    for position, export in enumerate(package.exports):
        if package.object_path(export["class"]) != "Engine.Model":
            continue
        data = export.get("data", [])
        raw = bytes.fromhex(data[-1]["raw"])
        yield position, data[0], model.read_model(raw, package.version)


def command_records(path):
    package = read_package(open(path, "rb").read())
    if package.faults:
        print("faults: %s" % package.faults, file=sys.stderr)
        return 1
    for _, _, fields in models(package):
        for i, node in enumerate(fields["nodes"].value):
            print(model.node_line(i, node))
        for i, surf in enumerate(fields["surfs"].value):
            print(model.surf_line(i, surf))
    return 0


def class_import(desc, name):
    """The import of the Engine class Name, added when missing; its package index."""
    imports = desc["imports"]
    engine = next(i for i, entry in enumerate(imports)
                  if entry["class_name"] == "Package" and entry["name"] == "Engine")
    for i, entry in enumerate(imports):
        if entry["class_name"] == "Class" and entry["name"] == name and entry["outer"] == -engine - 1:
            return -i - 1
    imports.append({"class_package": "Core", "class_name": "Class", "outer": -engine - 1, "name": name})
    return -len(imports)


def command_make61(source, target):
    package = read_package(open(source, "rb").read())
    desc = rewrite_description(package, 61)
    for position, tagged, fields in list(models(package)):
        databases = []
        for class_name, body in zip(DATABASE_CLASSES, model.database_bodies(fields)):
            desc["exports"].append({"class": class_import(desc, class_name), "super": 0,
                                    "outer": desc["exports"][position]["outer"],
                                    "name": "%s%d" % (class_name, len(desc["exports"])),
                                    "flags": desc["exports"][position]["flags"] & LOAD_FLAGS,
                                    "data": [tagged, {"raw": body.hex()}]})
            databases.append(len(desc["exports"]))
        desc["exports"][position]["data"] = [tagged, {"raw": model.model_body_61(fields, databases).hex()}]
    with open(target, "wb") as stream:
        stream.write(build(desc))
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "records":
        return command_records(argv[2])
    if len(argv) == 4 and argv[1] == "make61":
        return command_make61(argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
