"""The level's stored form: the data of a level export after its tagged values, read into rows
and written again at any package version from 61 on.

Rows by version: the actor list (a 32-bit count written twice, then the references), the URL,
the model, the reach links, the level clock, the first deleted actor and sixteen object slots
at every version; the travel texts as two string arrays up to version 62, as pairs from 63;
from 63 on also the ghost actors (69), the dialog block (70; its faces and cameras from 71, the
thread identifiers and the next thread identifier from 72), the sound records (70) and the
cheat flag (73). References and names are packed indices as stored."""

import struct

from .codec import Cursor, FormatError, encode_fstring, encode_int32, encode_packed, encode_float
from .records import decode_url, encode_url

FIRST_PAIRED_TRAVEL = 63
FIRST_GHOSTS = 69
FIRST_DIALOG = 70
FIRST_CHEATS = 73


def packed(c):
    return c.packed()[0]


def text(c):
    return c.fstring()[0]


def read_counted(c, read_item, what):
    start = c.pos
    count = packed(c)
    if count < 0 or count > c.end - c.pos:
        raise FormatError(start, "%s count %d does not fit the data" % (what, count))
    return [read_item(c) for _ in range(count)]


def write_counted(items, write_item, count=None):
    return encode_packed(len(items) if count is None else count) + b"".join(write_item(i) for i in items)


def int16(c):
    return struct.unpack("<h", c.take(2, "int16"))[0]


def enc16(value):
    return struct.pack("<h", value)


def read_list_item(c):
    return [c.uint16(), text(c)]


def write_list_item(item):
    return struct.pack("<H", item[0]) + encode_fstring(item[1])


def read_entry(c, version):
    entry = {"shorts": [int16(c) for _ in range(7)], "strings": [text(c) for _ in range(3)],
             "extra_time": c.float32(), "specs": [text(c), text(c)], "tag": packed(c),
             "events": [text(c), text(c)]}
    if version > FIRST_DIALOG:
        entry["camera_name"] = packed(c)
        entry["camera"] = int16(c)
        entry["anims"] = [packed(c) for _ in range(4)]
    return entry


def write_entry(entry, version):
    out = b"".join(enc16(v) for v in entry["shorts"])
    out += b"".join(encode_fstring(s) for s in entry["strings"]) + encode_float(entry["extra_time"])
    out += b"".join(encode_fstring(s) for s in entry["specs"]) + encode_packed(entry["tag"])
    out += b"".join(encode_fstring(s) for s in entry["events"])
    if version > FIRST_DIALOG:
        out += encode_packed(entry.get("camera_name", 0)) + enc16(entry.get("camera", -1))
        out += b"".join(encode_packed(v) for v in entry.get("anims", [0, 0, 0, 0]))
    return out


def read_dialog(c, version):
    d = {"initialized": c.int32()}
    for key in ("missions", "types", "speakers"):
        d[key] = read_counted(c, read_list_item, key)
    d["entries"] = read_counted(c, lambda c: read_entry(c, version), "entries")
    d["threads"] = read_counted(c, lambda c: [int16(c), int16(c), c.float32(), packed(c)] +
                                ([c.int32()] if version > FIRST_DIALOG + 1 else []), "threads")
    d["pending"] = read_counted(c, lambda c: [int16(c), packed(c)] +
                                ([c.int32()] if version > FIRST_DIALOG + 1 else []), "pending lines")
    if version > FIRST_DIALOG:
        d["faces"] = read_counted(c, read_list_item, "faces")
        d["cameras"] = read_counted(c, lambda c: list(c.take(52, "camera")), "cameras")
    if version > FIRST_DIALOG + 1:
        d["next_thread"] = c.int32()
    return d


def write_dialog(d, version, counts):
    out = encode_int32(d["initialized"])
    for key in ("missions", "types", "speakers"):
        out += write_counted(d[key], write_list_item)
    out += write_counted(d["entries"], lambda e: write_entry(e, version), counts.get("entries"))
    with_id = version > FIRST_DIALOG + 1
    out += write_counted(d["threads"], lambda t: enc16(t[0]) + enc16(t[1]) + encode_float(t[2]) +
                         encode_packed(t[3]) + (encode_int32(t[4] if len(t) > 4 else 0) if with_id else b""))
    out += write_counted(d["pending"], lambda p: enc16(p[0]) + encode_packed(p[1]) +
                         (encode_int32(p[2] if len(p) > 2 else 0) if with_id else b""))
    if version > FIRST_DIALOG:
        out += write_counted(d.get("faces", []), write_list_item)
        out += write_counted(d.get("cameras", []), bytes)
    if with_id:
        out += encode_int32(d.get("next_thread", 0))
    return out


def read_level(raw, version):
    """The rows of a level export's data after its tagged values."""
    c = Cursor(raw)
    rows = {}
    count, second = c.int32(), c.int32()
    if count < 0 or count > c.end - c.pos:
        raise FormatError(0, "actor count %d does not fit the data" % count)
    rows["actors"] = [count, second, [packed(c) for _ in range(count)]]
    rows["url"] = decode_url(c)
    rows["model"] = packed(c)
    rows["reach"] = read_counted(c, lambda c: [c.int32(), packed(c), packed(c), c.int32(), c.int32(),
                                               c.int32(), c.byte()], "reach links")
    rows["time"] = c.float32()
    rows["first_deleted"] = packed(c)
    rows["slots"] = [packed(c) for _ in range(16)]
    if version < FIRST_PAIRED_TRAVEL:
        keys = read_counted(c, text, "travel names")
        values = read_counted(c, text, "travel texts")
        rows["travel"] = [[k, values[i] if i < len(values) else ""] for i, k in enumerate(keys)]
    else:
        rows["travel"] = read_counted(c, lambda c: [text(c), text(c)], "travel texts")
        if version >= FIRST_GHOSTS:
            rows["ghosts"] = read_counted(c, packed, "ghost actors")
        if version >= FIRST_DIALOG:
            rows["dialog"] = read_dialog(c, version)
            rows["sounds"] = read_counted(c, lambda c: [packed(c), c.int32(), text(c)] +
                                          [c.float32() for _ in range(4)], "sound records")
        if version >= FIRST_CHEATS:
            rows["cheats"] = c.int32()
    if c.pos != c.end:
        raise FormatError(c.pos, "%d bytes follow the level's rows" % (c.end - c.pos))
    return rows


def write_level(rows, version, counts=None):
    """The level's data at a version; `counts` replaces stored counts ("actors", "entries")
    for damaged fixtures."""
    counts = counts or {}
    actors = rows["actors"][2]
    count = counts.get("actors", len(actors))
    out = encode_int32(count) + encode_int32(count) + b"".join(encode_packed(a) for a in actors)
    out += encode_url(rows["url"]) + encode_packed(rows["model"])
    out += write_counted(rows["reach"], lambda r: encode_int32(r[0]) + encode_packed(r[1]) + encode_packed(r[2]) +
                         b"".join(encode_int32(v) for v in r[3:6]) + bytes([r[6]]))
    out += encode_float(rows["time"]) + encode_packed(rows["first_deleted"])
    out += b"".join(encode_packed(s) for s in rows["slots"])
    if version < FIRST_PAIRED_TRAVEL:
        out += write_counted([k for k, _ in rows["travel"]], encode_fstring)
        out += write_counted([v for _, v in rows["travel"]], encode_fstring)
        return out
    out += write_counted(rows["travel"], lambda p: encode_fstring(p[0]) + encode_fstring(p[1]))
    if version >= FIRST_GHOSTS:
        out += write_counted(rows.get("ghosts", []), encode_packed)
    if version >= FIRST_DIALOG:
        out += write_dialog(rows["dialog"], version, counts)
        out += write_counted(rows.get("sounds", []), lambda s: encode_packed(s[0]) + encode_int32(s[1]) +
                             encode_fstring(s[2]) + b"".join(encode_float(v) for v in s[3:7]))
    if version >= FIRST_CHEATS:
        out += encode_int32(rows.get("cheats", 0))
    return out


def row_lines(rows, names):
    """The rows as text, names and references as stored indices except names, which `names`
    turns into texts."""
    lines = ["actors %d %d %s" % (rows["actors"][0], rows["actors"][1], " ".join(map(str, rows["actors"][2])))]
    lines.append("url %s %s %d" % (rows["url"]["protocol"], rows["url"]["map"], rows["url"]["port"]))
    lines.append("model %d" % rows["model"])
    for link in rows["reach"]:
        lines.append("reach %s" % " ".join(map(str, link)))
    lines.append("time %.9g" % rows["time"])
    lines.append("first_deleted %d" % rows["first_deleted"])
    lines.append("slots %s" % " ".join(map(str, rows["slots"])))
    for key, value in rows["travel"]:
        lines.append("travel %s=%s" % (key, value))
    if "ghosts" in rows:
        lines.append("ghosts %s" % " ".join(map(str, rows["ghosts"])))
    if "dialog" in rows:
        d = rows["dialog"]
        lines.append("dialog %d %s" % (d["initialized"], d.get("next_thread", "-")))
        for key in ("missions", "types", "speakers", "faces"):
            for value, name in d.get(key, []):
                lines.append("%s %d %s" % (key, value, name))
        for e in d["entries"]:
            line = "entry %s %s %.9g %s %s %s" % (" ".join(map(str, e["shorts"])), "|".join(e["strings"]),
                                                   e["extra_time"], "|".join(e["specs"]), names[e["tag"]],
                                                   "|".join(e["events"]))
            if "camera" in e:
                line += " %s %d %s" % (names[e["camera_name"]], e["camera"],
                                       " ".join(names[a] for a in e["anims"]))
            lines.append(line)
        for t in d["threads"]:
            lines.append("thread %d %d %.9g %s" % (t[0], t[1], t[2], " ".join(map(str, t[3:]))))
        for p in d["pending"]:
            lines.append("pending %s" % " ".join(map(str, p)))
        for camera in d.get("cameras", []):
            lines.append("camera %s" % " ".join("%.9g" % v for v in struct.unpack("<i12f", bytes(camera))))
    for s in rows.get("sounds", []):
        lines.append("sound %d %d %s %s" % (s[0], s[1], s[2], " ".join("%.9g" % v for v in s[3:])))
    if "cheats" in rows:
        lines.append("cheats %d" % rows["cheats"])
    return lines
