#!/usr/bin/env python3
"""The login challenge's answer, written from the protocol's description alone.

challenge_response.py CHALLENGE...  prints "challenge answer" per argument, both as signed
32-bit decimals. The answer is the exclusive-or of the challenge shifted right by 7 with its
sign kept, the challenge shifted left by 13, the challenge times 0x2C9277B5 and the word
0x5A17C3E9, all taken modulo 2**32.
"""
import sys

MASK = 0xFFFFFFFF


def signed(value):
    value &= MASK
    return value - (1 << 32) if value & 0x80000000 else value


def answer(challenge):
    right = signed(challenge) >> 7  # Python's >> on a negative int keeps the sign
    left = challenge << 13
    product = challenge * 0x2C9277B5
    return signed(right ^ left ^ product ^ 0x5A17C3E9)


def main(arguments):
    for text in arguments:
        challenge = signed(int(text))
        print(challenge, answer(challenge))


if __name__ == "__main__":
    main(sys.argv[1:])
