#!/usr/bin/env python3
"""Writes an InstallShield cabinet set (version 6 layout) for the installer's tests.

    make_cabinet.py OUT_DIR [--volumes N] [--stored]
                    --file GROUP DIRECTORY NAME SOURCE [--file ...]
                    [--invalid GROUP DIRECTORY NAME] [--group-range GROUP FIRST LAST]

OUT_DIR receives "data1.hdr" with the file table and "data1.cab" ... "dataN.cab" with the
files' bytes; each file lies whole in one volume, the volumes taking the files in turn, and
each volume ends with one zero byte. Files are deflated in blocks of 32 KiB unless --stored
is given. DIRECTORY may be empty and may hold backslashes, as on real discs. --invalid adds
a table entry that is marked as not extractable; --group-range records another file range
for a group, as a damaged header would. Groups keep the order of their first file; within a
group the files keep the order given.

The layout is the one that both libunshield 1.4 and 1.6 read: a common header at the start
of every file, the cabinet descriptor at 0x200 of the header file, groups listed from its
group slots, directory and file names as 8-bit strings, 0x57-byte file descriptors with
their MD5, and in every volume a 0x40-byte volume header with the data from 0x200 on.
"""

import argparse
import hashlib
import os
import struct
import sys
import zlib

SIGNATURE = 0x28635349
VERSION_6 = 0x0100600C
DESCRIPTOR_OFFSET = 0x200
DESCRIPTOR_FIXED_SIZE = 0x276
GROUP_SLOTS = 71
FILE_DESCRIPTOR_SIZE = 0x57
VOLUME_DATA_OFFSET = 0x200
BLOCK_SIZE = 0x8000
# The readers refuse a data offset at the very end of a volume, which is where an empty last
# file would point.
VOLUME_END = b"\0"

FLAG_COMPRESSED = 0x4
FLAG_INVALID = 0x8


class Entry:
    def __init__(self, group, directory, name, data, valid=True):
        self.group = group
        self.directory = directory
        self.name = name
        self.data = data
        self.valid = valid
        self.volume = 1
        self.stored = b""
        self.offset = 0


def common_header(descriptor_offset, descriptor_size):
    return struct.pack("<5I", SIGNATURE, VERSION_6, 0, descriptor_offset, descriptor_size)


def deflate_blocks(data):
    """Each block is a raw deflate stream of its own behind its 16-bit length."""
    out = bytearray()
    for start in range(0, len(data), BLOCK_SIZE):
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        block = packer.compress(data[start:start + BLOCK_SIZE]) + packer.flush()
        out += struct.pack("<H", len(block)) + block
    return bytes(out)


class Table:
    """Bytes addressed by offsets from a base; strings are added once."""

    def __init__(self, start):
        self.bytes = bytearray(start)
        self.strings = {}

    def add(self, data):
        offset = len(self.bytes)
        self.bytes += data
        return offset

    def add_string(self, text):
        if text not in self.strings:
            self.strings[text] = self.add(text.encode("latin-1") + b"\0")
        return self.strings[text]


def write_volumes(out_dir, entries, volume_count, stored):
    volumes = [[] for _ in range(volume_count)]
    for index, entry in enumerate(entries):
        if entry.valid:
            entry.volume = index % volume_count + 1
            volumes[entry.volume - 1].append(index)
    for number, indices in enumerate(volumes, start=1):
        data = bytearray()
        for index in indices:
            entry = entries[index]
            entry.stored = entry.data if stored else deflate_blocks(entry.data)
            entry.offset = VOLUME_DATA_OFFSET + len(data)
            data += entry.stored
        first = entries[indices[0]] if indices else None
        last = entries[indices[-1]] if indices else None
        header = struct.pack(
            "<16I", VOLUME_DATA_OFFSET, 0,
            indices[0] if indices else 0, indices[-1] if indices else 0,
            first.offset if first else 0, 0, len(first.data) if first else 0, 0,
            len(first.stored) if first else 0, 0,
            last.offset if last else 0, 0, len(last.data) if last else 0, 0,
            len(last.stored) if last else 0, 0)
        prefix = common_header(0, 0) + header
        prefix += bytes(VOLUME_DATA_OFFSET - len(prefix))
        with open(os.path.join(out_dir, "data%d.cab" % number), "wb") as volume:
            volume.write(prefix + data + VOLUME_END)


def file_descriptor(entry, name_offset, directory_index, stored):
    flags = 0 if entry.valid else FLAG_INVALID
    if entry.valid and not stored:
        flags |= FLAG_COMPRESSED
    record = struct.pack("<HQQQ", flags, len(entry.data), len(entry.stored), entry.offset)
    record += hashlib.md5(entry.data).digest() + bytes(16)
    record += struct.pack("<IH", name_offset, directory_index) + bytes(12)
    record += struct.pack("<IIBH", 0, 0, 0, entry.volume)
    assert len(record) == FILE_DESCRIPTOR_SIZE
    return record


def write_header(out_dir, entries, stored, group_ranges):
    groups = []
    for entry in entries:
        if entry.group not in groups:
            groups.append(entry.group)
    if len(groups) > GROUP_SLOTS:
        sys.exit("make_cabinet.py: at most %d groups" % GROUP_SLOTS)
    directories = []
    for entry in entries:
        if entry.directory not in directories:
            directories.append(entry.directory)

    # Group records and their names, addressed from the descriptor.
    descriptor = Table(DESCRIPTOR_FIXED_SIZE)
    group_slots = [0] * GROUP_SLOTS
    for slot, group in enumerate(groups):
        indices = [i for i, entry in enumerate(entries) if entry.group == group]
        first, last = group_ranges.get(group, (indices[0], indices[-1]))
        name = descriptor.add_string(group)
        record = descriptor.add(struct.pack("<I", name) + bytes(0x12)
                                + struct.pack("<II", first, last) + bytes(0x40))
        group_slots[slot] = descriptor.add(struct.pack("<III", name, record, 0))

    # The file table: directory name offsets, one word per file, names, then the descriptors.
    table_offset = len(descriptor.bytes)
    files = Table(4 * (len(directories) + len(entries)))
    directory_offsets = [files.add_string(directory) for directory in directories]
    name_offsets = [files.add_string(entry.name) for entry in entries]
    files.bytes[0:4 * len(directories)] = struct.pack("<%dI" % len(directories), *directory_offsets)
    descriptors_offset = len(files.bytes)
    for entry, name_offset in zip(entries, name_offsets):
        files.add(file_descriptor(entry, name_offset, directories.index(entry.directory), stored))
    table_size = len(files.bytes)
    descriptor.bytes += files.bytes

    fixed = bytearray(DESCRIPTOR_FIXED_SIZE)
    struct.pack_into("<I", fixed, 0x0C, table_offset)
    struct.pack_into("<III", fixed, 0x14, table_size, table_size, len(directories))
    struct.pack_into("<II", fixed, 0x28, len(entries), descriptors_offset)
    struct.pack_into("<%dI" % GROUP_SLOTS, fixed, 0x3E, *group_slots)
    descriptor.bytes[0:DESCRIPTOR_FIXED_SIZE] = fixed

    prefix = common_header(DESCRIPTOR_OFFSET, len(descriptor.bytes))
    prefix += bytes(DESCRIPTOR_OFFSET - len(prefix))
    with open(os.path.join(out_dir, "data1.hdr"), "wb") as header:
        header.write(prefix + descriptor.bytes)


def main():
    parser = argparse.ArgumentParser(description="Writes an InstallShield cabinet set.")
    parser.add_argument("out_dir")
    parser.add_argument("--volumes", type=int, default=1)
    parser.add_argument("--stored", action="store_true")
    parser.add_argument("--file", nargs=4, action="append", default=[],
                        metavar=("GROUP", "DIRECTORY", "NAME", "SOURCE"))
    parser.add_argument("--invalid", nargs=3, action="append", default=[],
                        metavar=("GROUP", "DIRECTORY", "NAME"))
    parser.add_argument("--group-range", nargs=3, action="append", default=[],
                        metavar=("GROUP", "FIRST", "LAST"))
    args = parser.parse_args()
    if args.volumes < 1:
        sys.exit("make_cabinet.py: --volumes must be 1 or more")

    entries = []
    for group, directory, name, source in args.file:
        with open(source, "rb") as data:
            entries.append(Entry(group, directory, name, data.read()))
    for group, directory, name in args.invalid:
        entries.append(Entry(group, directory, name, b"", valid=False))
    # Each group holds one run of file indices.
    order = {}
    for entry in entries:
        order.setdefault(entry.group, len(order))
    entries.sort(key=lambda entry: order[entry.group])

    os.makedirs(args.out_dir, exist_ok=True)
    write_volumes(args.out_dir, entries, args.volumes, args.stored)
    group_ranges = {group: (int(first, 0), int(last, 0)) for group, first, last in args.group_range}
    write_header(args.out_dir, entries, args.stored, group_ranges)


if __name__ == "__main__":
    main()
