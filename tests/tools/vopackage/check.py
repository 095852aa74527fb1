"""Structure check of a package as the package writer produces it.

Beyond what the reader meets while decoding (every count, offset and size inside the file,
shortest packed and tag forms, tag sizes that match their values), this checks:
  - the regions lie one after the other in the writer's order: summary, heritage list (old
    versions only), name table, every export's data in export order, import table, export
    table, end of file; nothing overlaps and nothing lies between them;
  - every name, class, super and outer index of the tables is in range, outers of imports
    are imports and outers of exports are exports, and no outer chain loops;
  - names are unique (ignoring case), export flags stay inside the stored mask, the last
    generation is {ExportCount, NameCount} and generations never shrink;
  - every tagged value's name is unique per element, and object values are package indices
    in range; every export has serial data (an object stores at least the end of its tagged
    values) except the empty entry a conforming save leaves for a deleted export.
`use_order` adds the check that names, imports and exports are sorted by how often the
package uses them (see `usecount`); it is decided only where the file tells every use.
"""

from . import usecount
from .reader import read_package
from .writer import FIRST_GENERATIONS_VERSION, PACKAGE_TAG

OLDEST_VERSION = 60  # older files need the user's consent to load
NEWEST_VERSION = 73
RF_LOAD_MASK = 0x067F0025


def check_package(data, schema=None, use_order=False, notes=None):
    """Returns the list of faults (empty when the file is valid). Notes that are no fault
    (a use order that cannot be decided) are appended to `notes` when it is given."""
    package = read_package(data, schema)
    faults = list(package.faults)
    if package.summary.get("Tag") != PACKAGE_TAG:
        return faults
    if not OLDEST_VERSION <= package.version <= NEWEST_VERSION:
        faults.append("summary: FileVersion %d outside %d..%d" %
                      (package.version, OLDEST_VERSION, NEWEST_VERSION))
    check_regions(package, faults)
    check_names(package, faults)
    check_imports(package, faults)
    check_exports(package, faults)
    check_generations(package, faults)
    if use_order:
        decided, order_faults, reason = usecount.check_use_order(package)
        faults.extend(order_faults)
        if not decided and notes is not None:
            notes.append("use order not decided: " + reason)
    return faults


def check_regions(package, faults):
    """Walks the regions in the writer's order; each must begin where the last ended."""
    regions = [("summary", 0, package.summary_end)]
    if package.version < FIRST_GENERATIONS_VERSION:
        start = package.summary.get("HeritageOffset", 0)
        regions.append(("heritage list", start, start + 16 * len(package.heritage)))
    regions.append(table_region(package, "names", "NameOffset", "name table"))
    for position, entry in enumerate(package.exports):
        if entry["serial_size"] > 0:
            regions.append(("data of export %d" % position, entry["serial_offset"],
                            entry["serial_offset"] + entry["serial_size"]))
    regions.append(table_region(package, "imports", "ImportOffset", "import table"))
    regions.append(table_region(package, "exports", "ExportOffset", "export table"))
    expected, previous = 0, None
    for label, start, end in regions:
        if start != expected:
            where = "after the %s" % previous if previous else "at the start of the file"
            faults.append("layout: %s begins at 0x%X, not at 0x%X %s" %
                          (label, start, expected, where))
        expected, previous = end, label
    if expected > len(package.data):
        faults.append("layout: the %s ends at 0x%X, beyond the end of the file (%d bytes)" %
                      (previous, expected, len(package.data)))
    elif expected < len(package.data):
        faults.append("layout: %d bytes follow the %s (file of %d bytes)" %
                      (len(package.data) - expected, previous, len(package.data)))


def table_region(package, table, offset_field, label):
    start = package.summary.get(offset_field, 0)
    end = package.table_ranges.get(table, (start, start))[1]
    return (label, start, end)


def check_names(package, faults):
    seen = {}
    for position, entry in enumerate(package.names):
        key = entry["text"].lower()
        if key in seen:
            faults.append("names[%d]: %s repeats names[%d]" % (position, entry["text"], seen[key]))
        else:
            seen[key] = position


def name_in_range(package, index, where, field, faults):
    if not 0 <= index < len(package.names):
        faults.append("%s: %s %d outside the name table (%d names)" %
                      (where, field, index, len(package.names)))


def object_in_range(package, index, where, field, faults):
    if index < 0 and ~index >= len(package.imports):
        faults.append("%s: %s %d names import %d of %d" %
                      (where, field, index, ~index, len(package.imports)))
    elif index > 0 and index - 1 >= len(package.exports):
        faults.append("%s: %s %d names export %d of %d" %
                      (where, field, index, index - 1, len(package.exports)))


def check_imports(package, faults):
    for position, entry in enumerate(package.imports):
        where = "imports[%d]" % position
        for field, key in (("ClassPackage", "class_package"), ("ClassName", "class_name"),
                           ("ObjectName", "name")):
            name_in_range(package, entry[key], where, field, faults)
        if entry["outer"] > 0:
            faults.append("%s: PackageIndex %d is an export; an import's outer is an import"
                          % (where, entry["outer"]))
        else:
            object_in_range(package, entry["outer"], where, "PackageIndex", faults)
        check_outer_chain(package, package.imports, position, lambda i: ~i, where, faults)


def check_exports(package, faults):
    for position, entry in enumerate(package.exports):
        where = "exports[%d]" % position
        name_in_range(package, entry["name"], where, "ObjectName", faults)
        object_in_range(package, entry["class"], where, "ClassIndex", faults)
        object_in_range(package, entry["super"], where, "SuperIndex", faults)
        if entry["outer"] < 0:
            faults.append("%s: PackageIndex %d is an import; an export's outer is an export"
                          % (where, entry["outer"]))
        else:
            object_in_range(package, entry["outer"], where, "PackageIndex", faults)
        check_outer_chain(package, package.exports, position, lambda i: i - 1, where, faults)
        if entry["flags"] & ~RF_LOAD_MASK:
            faults.append("%s: ObjectFlags 0x%08X hold bits outside 0x%08X" %
                          (where, entry["flags"], RF_LOAD_MASK))
        if entry["serial_size"] == 0 and not is_empty_entry(package, entry):
            faults.append("%s: no serial data, which only the empty entry of a deleted "
                          "export (class 0, name None, flags 0) lacks" % where)
        check_values(package, entry, where, faults)


def is_empty_entry(package, entry):
    """The entry a conforming save leaves at the index of an export deleted since."""
    return entry["class"] == 0 and entry["flags"] == 0 and package.name(entry["name"]) == "None"


def check_outer_chain(package, table, position, to_position, where, faults):
    """Follows the outers within one table; a chain that comes back is a loop."""
    seen = {position}
    index = table[position]["outer"]
    while index != 0:
        next_position = to_position(index)
        if not 0 <= next_position < len(table):
            return  # reported as out of range
        if next_position in seen:
            faults.append("%s: the chain of outers loops" % where)
            return
        seen.add(next_position)
        index = table[next_position]["outer"]


def check_values(package, entry, where, faults):
    elements = set()
    for item in entry.get("data", []):
        for tag in item.get("properties", []):
            element = (tag["name"].lower(), tag.get("index", 0))
            if element in elements:
                faults.append("%s: %s[%d] is stored twice" % (where, tag["name"], element[1]))
            elements.add(element)
            if tag["type"] == "string":
                faults.append("%s: %s has the old string type 7, which no property has"
                              % (where, tag["name"]))
            for index in object_values(tag):
                object_in_range(package, index, where, "value of " + tag["name"], faults)


def object_values(tag):
    """Package indices held by a decoded value (plain object values and arrays of them)."""
    if "value" not in tag:
        return []
    if tag["type"] == "object":
        return [tag["value"]]
    if tag["type"] == "array" and tag.get("inner") in ("object", "class"):
        return tag["value"]
    return []


def check_generations(package, faults):
    if package.version < FIRST_GENERATIONS_VERSION:
        return
    generations = package.generations
    if not generations:
        faults.append("summary: no generation; the last one holds the table counts")
        return
    current = [package.summary["ExportCount"], package.summary["NameCount"]]
    if generations[-1] != current:
        faults.append("summary: last generation %s is not {ExportCount, NameCount} %s" %
                      (generations[-1], current))
    for earlier, later in zip(generations, generations[1:]):
        if later[0] < earlier[0] or later[1] < earlier[1]:
            faults.append("summary: generation %s follows the larger %s" % (later, earlier))
