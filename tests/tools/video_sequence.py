#!/usr/bin/env python3
"""Keeps the frames of a sequence out of the harness's raw video while it is written.

    video_sequence.py PIPE LOG FOLDER [--keep RAW] FRAME...

PIPE is the named pipe the program writes its raw video to (-HARNESSVIDEO=), LOG the program's
log: its "Harness: video WxH at" line gives the frames' size (the program logs it, and writes its
log through, before it writes the first frame). Each FRAME (counted from 1) becomes
FOLDER/frame-NNN.png (ImageMagick's convert) as it passes and the others are dropped, so that a
run of any length holds no more than a frame in memory and only its sequence on disk. With
--keep every frame is also written to RAW, the whole video. It reads to the end of the video
whatever fails, so that the program never writes into a pipe with no reader.
"""
import re
import subprocess
import sys
import time
from pathlib import Path

SIZE_LINE = re.compile(rb"Harness: video (\d+)x(\d+) at ")
# How long the log may lag behind the video's first bytes.
SIZE_WAIT_SECONDS = 30
CHUNK = 1 << 20


def frame_size(log):
    """The width and height of the log's video line, waited for; None when it never comes."""
    deadline = time.monotonic() + SIZE_WAIT_SECONDS
    while time.monotonic() < deadline:
        found = SIZE_LINE.search(log.read_bytes()) if log.exists() else None
        if found:
            return int(found.group(1)), int(found.group(2))
        time.sleep(0.1)
    return None


def write_png(data, width, height, path):
    converted = subprocess.run(["convert", "-size", "%dx%d" % (width, height), "-depth", "8", "bgra:-",
                                "-alpha", "off", "png24:" + str(path)], input=data, capture_output=True)
    if converted.returncode != 0:
        print("video_sequence: frame %s was not kept: %s" % (path.name, converted.stderr.decode(errors="replace")),
              file=sys.stderr)


def drain(stream):
    while stream.read(CHUNK):
        pass


def keep_frames(stream, log, folder, raw, wanted):
    buffer = bytearray(stream.read(CHUNK))
    if not buffer:
        return
    size = frame_size(log)
    if not size:
        print("video_sequence: %s has no video line: no frames kept" % log, file=sys.stderr)
        return
    width, height = size
    frame_bytes = width * height * 4
    folder.mkdir(parents=True, exist_ok=True)
    frame = 0
    while True:
        while len(buffer) < frame_bytes:
            chunk = stream.read(CHUNK)
            if not chunk:
                if raw:
                    raw.write(buffer)
                return
            buffer += chunk
        data = bytes(buffer[:frame_bytes])
        del buffer[:frame_bytes]
        frame += 1
        if raw:
            raw.write(data)
        if frame in wanted:
            write_png(data, width, height, folder / ("frame-%03d.png" % frame))


def main(arguments):
    raw_path = None
    if len(arguments) >= 5 and arguments[3] == "--keep":
        raw_path = arguments[4]
        frames = arguments[5:]
    else:
        frames = arguments[3:]
    if len(arguments) < 3 or not all(frame.isdigit() for frame in frames):
        print(__doc__, file=sys.stderr)
        return 2
    pipe, log, folder = arguments[0], Path(arguments[1]), Path(arguments[2])
    with open(pipe, "rb", buffering=0) as stream:
        raw = open(raw_path, "wb") if raw_path else None
        try:
            keep_frames(stream, log, folder, raw, {int(frame) for frame in frames})
        finally:
            if raw:
                raw.close()
            drain(stream)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
