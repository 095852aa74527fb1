"""Whether the tables are ordered by use, as the package writer orders them.

The writer counts, while it scans each export's data with its tagging archive:
  - for a name: every name written through the name operator (tag names, structure names,
    the closing None, name values), plus one for each table field that needs it: each
    object's own name and its outer's name, and for an import its class's name and the name
    of the class's package (the writer tags these names the way it tags names in data, so
    they are taken to count alike);
  - for an object: every object reference written (object values, state frame nodes), plus
    one for each export's class; a reference to an import also counts once for every import
    on its chain of outers.
It then sorts names, imports and exports by count, most used first (ties in any order).

From the file alone the counts are only known when every use is visible, so the check is
decided only when:
  - no export is a class and no export data has bytes beyond its tagged values (a class's
    own serial data, and the rest of any object's, are layouts this tool does not know);
  - every tagged value is decoded (a raw value may hold names or references);
  - the package has one generation (a conforming save keeps an earlier prefix unsorted);
  - exactly one name is used nowhere in the file: the package's own name, counted once for
    every top-level export whose outer it is.
"""

from .tags import KNOWN_STRUCTS
from .writer import FIRST_GENERATIONS_VERSION


def check_use_order(package):
    """Returns (decided, faults, reason why not decided)."""
    reason = undecidable_reason(package)
    if reason:
        return False, [], reason
    name_uses = [0] * len(package.names)
    object_uses = {}
    count_data_uses(package, name_uses, object_uses)
    count_table_uses(package, name_uses, object_uses)
    unused = [i for i, uses in enumerate(name_uses) if uses == 0]
    if len(unused) != 1:
        return False, [], ("%d names are used nowhere; exactly one, the package's own, "
                           "should be" % len(unused))
    name_uses[unused[0]] = sum(1 for e in package.exports if e["outer"] == 0)
    faults = []
    faults += order_faults("names", [e["text"] for e in package.names], name_uses)
    faults += order_faults("imports", [package.name(e["name"]) for e in package.imports],
                           [object_uses.get(~i, 0) for i in range(len(package.imports))])
    faults += order_faults("exports", [package.name(e["name"]) for e in package.exports],
                           [object_uses.get(i + 1, 0) for i in range(len(package.exports))])
    return True, faults, ""


def undecidable_reason(package):
    if package.faults:
        return "the file has faults"
    if package.version >= FIRST_GENERATIONS_VERSION and len(package.generations) != 1:
        return "the package has %d generations (conforming save)" % len(package.generations)
    for position, entry in enumerate(package.exports):
        if entry["class"] == 0:
            return "export %d is a class, whose own data is not decoded" % position
        for item in entry.get("data", []):
            if "raw" in item:
                return "export %d has data beyond its tagged values" % position
            for tag in item.get("properties", []):
                if "raw" in tag:
                    return "the value of %s in export %d is not decoded" % (tag["name"], position)
    return ""


def count_object(package, index, object_uses):
    """One reference; a reference to an import climbs its outers."""
    seen = set()
    while index != 0 and index not in seen:
        seen.add(index)
        object_uses[index] = object_uses.get(index, 0) + 1
        if index > 0:
            return
        index = package.imports[~index]["outer"]


def count_data_uses(package, name_uses, object_uses):
    names = {text: i for i, text in reversed(list(enumerate(package.name_texts())))}
    none_index = names.get("None", 0)
    for entry in package.exports:
        for item in entry.get("data", []):
            frame = item.get("state_frame")
            if frame:
                count_object(package, frame["node"], object_uses)
                count_object(package, frame["state_node"], object_uses)
            if "properties" not in item:
                continue
            for tag in item["properties"]:
                name_uses[names[tag["name"]]] += 1
                if "struct" in tag:
                    name_uses[names[tag["struct"]]] += 1
                count_value_uses(package, tag, names, name_uses, object_uses)
            name_uses[none_index] += 1


def count_value_uses(package, tag, names, name_uses, object_uses):
    if tag["type"] == "bool":
        return
    descriptor = tag["type"]
    if descriptor == "struct":
        descriptor = "struct:" + tag["struct"]
    elif descriptor == "array":
        descriptor = "array:" + tag["inner"]
    count_uses_in(package, descriptor, tag["value"], names, name_uses, object_uses)


def count_uses_in(package, descriptor, value, names, name_uses, object_uses):
    """Names and references inside one decoded value, structures and arrays included."""
    head, _, rest = descriptor.partition(":")
    if head == "name":
        name_uses[names[value]] += 1
    elif head in ("object", "class"):
        count_object(package, value, object_uses)
    elif head == "array":
        for element in value:
            count_uses_in(package, rest, element, names, name_uses, object_uses)
    elif head == "struct":
        members = KNOWN_STRUCTS.get(rest) or package.schema.get("structs", {}).get(rest)
        for member, element in zip(members, value):
            count_uses_in(package, member, element, names, name_uses, object_uses)


def count_table_uses(package, name_uses, object_uses):
    for entry in package.exports:
        count_object(package, entry["class"], object_uses)
        name_uses[entry["name"]] += 1
        if entry["outer"] > 0:
            name_uses[package.exports[entry["outer"] - 1]["name"]] += 1
    for entry in package.imports:
        name_uses[entry["name"]] += 1
        name_uses[entry["class_name"]] += 1
        name_uses[entry["class_package"]] += 1
        if entry["outer"] < 0:
            name_uses[package.imports[~entry["outer"]]["name"]] += 1


def order_faults(table, labels, uses):
    faults = []
    for position in range(1, len(uses)):
        if uses[position] > uses[position - 1]:
            faults.append("%s[%d] %s is used %d times, more than %s[%d] %s (%d): the table "
                          "is not ordered by use" % (table, position, labels[position],
                                                     uses[position], table, position - 1,
                                                     labels[position - 1], uses[position - 1]))
    return faults
