#!/usr/bin/env python3
"""Independent answers for the dialog engine's tests.

sort FILE       FILE holds record rows (id halves, mission, type, speaker, listener,
                number, ...) separated by tabs; prints each row's id in the order of a
                stable sort on the search key's fifteen bytes (type, speaker, listener or
                "___", number, mission, upper case).
match KEYS PATS KEYS holds one key a line in database order, PATS one pattern a line;
                prints, for each pattern, the indices of the keys it matches (pattern '?'
                and key '_' match anything; a key shorter than the pattern fails).
"""
import sys


def key_of(fields):
    listener = fields[5] if fields[5] else "___"
    return (fields[3] + fields[4] + listener + fields[6] + fields[2]).upper()[:15].encode("cp1252")


def sort_rows(path):
    with open(path, encoding="cp1252", newline="") as handle:
        rows = [line.rstrip("\r\n").split("\t") for line in handle if line.strip()]
    for fields in sorted(rows, key=key_of):
        print(fields[0] + fields[1])


def matches(pattern, key):
    if len(key) < len(pattern):
        return False
    return all(p == "?" or k == "_" or p == k for p, k in zip(pattern, key))


def match_patterns(keys_path, patterns_path):
    with open(keys_path) as handle:
        keys = handle.read().split("\n")[:-1]
    with open(patterns_path) as handle:
        patterns = handle.read().split("\n")[:-1]
    for pattern in patterns:
        print(" ".join(str(i) for i, key in enumerate(keys) if matches(pattern, key)))


if __name__ == "__main__":
    if sys.argv[1] == "sort":
        sort_rows(sys.argv[2])
    elif sys.argv[1] == "match":
        match_patterns(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command " + sys.argv[1])
