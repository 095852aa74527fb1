#!/usr/bin/env python3
"""Writes a speech sound for the dialog tests with python's own wave module: a 16-bit mono
WAVE file at 22050 Hz holding a 440 Hz tone of the given length (a whole number of samples).

speech_wave.py OUT SECONDS
"""
import math
import struct
import sys
import wave

RATE = 22050


def main():
    out, seconds = sys.argv[1], float(sys.argv[2])
    frames = round(RATE * seconds)
    samples = (round(8000 * math.sin(2 * math.pi * 440 * i / RATE)) for i in range(frames))
    with wave.open(out, "wb") as handle:
        handle.setnchannels(1)
        handle.setsampwidth(2)
        handle.setframerate(RATE)
        handle.writeframes(b"".join(struct.pack("<h", sample) for sample in samples))


if __name__ == "__main__":
    main()
