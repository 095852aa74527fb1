#!/usr/bin/env python3
"""The answer to a master server's challenge, written from the protocol's description alone.

master_validation.py KEY CHALLENGE...  prints one answer per challenge. The first six bytes of
the challenge (zeros where it is shorter) go through the RC4 stream keyed with the six-byte KEY,
except that i advances by the plain byte plus one; the six bytes are then written in Base64.
"""
import base64
import sys


def answer(key, challenge):
    block = bytearray(challenge.encode("latin-1")[:6].ljust(6, b"\0"))
    state = list(range(256))
    j = 0
    for i in range(256):
        j = (j + state[i] + key[i % 6]) % 256
        state[i], state[j] = state[j], state[i]
    i = j = 0
    for n, byte in enumerate(block):
        i = (i + byte + 1) % 256
        j = (j + state[i]) % 256
        state[i], state[j] = state[j], state[i]
        block[n] = byte ^ state[(state[i] + state[j]) % 256]
    return base64.b64encode(bytes(block)).decode("ascii")


def main(arguments):
    key = arguments[0].encode("latin-1")
    for challenge in arguments[1:]:
        print(answer(key, challenge))


if __name__ == "__main__":
    main(sys.argv[1:])
