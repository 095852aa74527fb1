#!/usr/bin/env python3
"""A scripted game client over UDP, written on packet.py from the protocol's description: the
login conversation on control channel 0 and file requests, as a test drives a real server.

A control line travels as a string (a packed length that counts the closing zero byte, the
bytes, the zero) in a reliable bunch of channel 0; the first bunch of a channel opens it. A
file channel is opened with the requested package's GUID: four 32-bit words, 16 raw bytes.
Every packet of the server's is acknowledged at once; its reliable bunches are taken once
each. The peer counts what it sent and received, so that a test can weigh the two.
"""
import re
import socket
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import packet  # noqa: E402
from challenge_response import answer  # noqa: E402
from vopackage.codec import Cursor, FormatError, encode_packed  # noqa: E402

MAX_PACKET = 512
CHTYPE_CONTROL, CHTYPE_ACTOR, CHTYPE_FILE = 1, 2, 3
HELLO = "HELLO REVISION=0 MINVER=338 VER=338"
# How often an unanswered greeting goes again, as a client's channel resends it.
RESEND_SECONDS = 0.5


def text_data(text):
    data = text.encode("latin-1") + b"\0"
    return encode_packed(len(data)) + data


def wide_text_data(text):
    """The string in 16-bit characters: a negative count of units, the terminator's included."""
    data = (text + "\0").encode("utf-16-le")
    return encode_packed(-(len(data) // 2)) + data


def texts_of(data):
    """The strings of a control bunch, one after another."""
    cursor, texts = Cursor(data), []
    while cursor.pos < cursor.end:
        try:
            texts.append(cursor.fstring()[0])
        except FormatError:
            break
    return texts


class Peer:
    def __init__(self, port, source="127.0.0.1"):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((source, 0))
        self.sock.settimeout(0.05)
        self.server = ("127.0.0.1", port)
        self.number = 0
        self.sequences = {}
        self.taken = set()
        self.lines = []
        self.closed = set()
        self.file_bytes = {}
        self.datagrams_in = self.bytes_in = self.bytes_out = 0

    def close(self):
        self.sock.close()

    def send(self, items):
        datagram = packet.encode({"number": self.number, "items": items}, MAX_PACKET)
        self.number += 1
        self.bytes_out += len(datagram)
        try:
            self.sock.sendto(datagram, self.server)
        except OSError:
            pass
        return datagram

    def bunch(self, channel, kind, data, sequence=None):
        """A reliable bunch; the channel's next sequence unless one is given (a resend)."""
        if sequence is None:
            sequence = self.sequences.get(channel, 0) + 1
            self.sequences[channel] = sequence
        return ["bunch", {"open": int(sequence == 1), "reliable": 1, "ch": channel, "seq": sequence, "type": kind,
                          "data": data.hex()}]

    def say(self, *texts):
        return self.send([self.bunch(0, CHTYPE_CONTROL, text_data(text)) for text in texts])

    def request_file(self, channel, guid_bytes):
        self.send([self.bunch(channel, CHTYPE_FILE, guid_bytes)])

    def receive(self):
        """One datagram of the server's, acknowledged and taken in; False when none came."""
        try:
            datagram = self.sock.recv(4096)
        except socket.timeout:
            return False
        except OSError:
            return False
        self.datagrams_in += 1
        self.bytes_in += len(datagram)
        decoded = packet.decode(datagram, MAX_PACKET)
        if decoded["number"] is None:
            return True
        self.send([["ack", decoded["number"]]])
        for kind, item in decoded["items"]:
            if kind == "bunch":
                self.take(item)
        return True

    def take(self, bunch):
        if bunch["reliable"]:
            key = (bunch["ch"], bunch["seq"])
            if key in self.taken:
                return
            self.taken.add(key)
        data = bytes.fromhex(bunch["data"])
        if bunch["ch"] == 0:
            self.lines += texts_of(data)
        elif data:
            self.file_bytes[bunch["ch"]] = self.file_bytes.get(bunch["ch"], 0) + len(data)
        if bunch["close"]:
            self.closed.add(bunch["ch"])

    def pump(self, seconds, done=lambda: False):
        end = time.time() + seconds
        while time.time() < end and not done():
            self.receive()
        return done()

    def line_like(self, pattern):
        return next((line for line in self.lines if re.fullmatch(pattern, line, re.DOTALL)), None)

    def wait_line(self, pattern, seconds):
        self.pump(seconds, lambda: self.line_like(pattern) is not None)
        return self.line_like(pattern)

    def greet(self, seconds=20):
        """HELLO, again until the server answers; the challenge, or None."""
        greeting = self.bunch(0, CHTYPE_CONTROL, text_data(HELLO))
        end = time.time() + seconds
        while time.time() < end:
            self.send([greeting])
            line = self.wait_line(r"CHALLENGE VER=\d+ CHALLENGE=-?\d+", RESEND_SECONDS)
            if line:
                return int(line.rsplit("=", 1)[1])
        return None

    def log_in(self, url, seconds=20, wide=False):
        """The whole login with this URL (quoted, so that it may hold anything), its LOGIN line
        in 16-bit characters when wide; the WELCOME line, or None. The USES lines are in `lines`."""
        challenge = self.greet(seconds)
        if challenge is None:
            return None
        login = 'LOGIN RESPONSE=%i URL="%s"' % (answer(challenge), url)
        encode = wide_text_data if wide else text_data
        self.send([self.bunch(0, CHTYPE_CONTROL, text_data("NETSPEED 10000")),
                   self.bunch(0, CHTYPE_CONTROL, encode(login))])
        return self.wait_line(r"WELCOME .*", seconds)

    def uses(self):
        """{package name: GUID as 32 hexadecimal digits} of the USES lines."""
        found = {}
        for line in self.lines:
            match = re.match(r"USES GUID=([0-9A-F]{32}) PKG=(\S+)", line)
            if match:
                found[match.group(2)] = match.group(1)
        return found


def guid_bytes(text):
    """The request form of a GUID printed as "%08X%08X%08X%08X": four little-endian words."""
    return b"".join(int(text[i:i + 8], 16).to_bytes(4, "little") for i in range(0, 32, 8))
