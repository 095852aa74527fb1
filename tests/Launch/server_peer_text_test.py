#!/usr/bin/env python3
"""Peer text on the dedicated server's terminal and in its log: every control and format
character a peer can send, on 127.0.0.1.

    server_peer_text_test.py TARVEX FIXTURE

Scripted peers (tests/tools/game_peer.py) log in to `SampleMap -server` one after another, a
class of characters in the player name of each: the C0 controls and DEL; the single bytes 0x80
to 0x9F; the C1 controls written in UTF-8; the bidirectional marks, embeddings, overrides and
isolates; the zero-width characters and the byte order mark; then every other code point that
Python's unicodedata files as a control, a format character or a line or paragraph separator;
and a LOGIN line in 16-bit characters whose name holds U+009B and U+202E (the server narrows them
to the bytes 0x9B and 0x7F). The server's standard output and Tarvex.log hold none of these as
they came: no C0 control or DEL besides the line ends, no byte 0x80 to 0x9F outside a well-formed
UTF-8 sequence, no such code point. Each login line shows its name escaped as the oracle below
escapes it, Latin-1 and UTF-8 letters kept.
"""
import sys
import tempfile
import unicodedata
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "IpDrv"))
sys.path.insert(0, str(ROOT / "tests" / "Launch"))

import game_peer  # noqa: E402
from server_client_test import PLAYER_CLASS, game_folder  # noqa: E402
from server_peers_test import Server  # noqa: E402
from udp_login_test import log_of, report  # noqa: E402

UNSHOWN_CATEGORIES = ("Cc", "Cf", "Zl", "Zp")
SERVER_FRAMES = 600
# Code points a login name carries at most, so that every LOGIN line stays well inside a datagram.
CODE_POINTS_A_NAME = 40


def utf8(*code_points):
    """The code points' UTF-8 bytes as the 8-bit text a peer sends."""
    return "".join(chr(c) for c in code_points).encode("utf-8").decode("latin-1")


def unshown_code_points():
    return [c for c in range(0x80, 0x110000) if unicodedata.category(chr(c)) in UNSHOWN_CATEGORIES]


def names():
    """(what the name holds, its 8-bit text, whether its LOGIN line goes in 16-bit characters)."""
    found = [
        ("C0 controls and DEL", "c0" + "".join(chr(b) for b in range(1, 0x20) if b != 0) + "\x7f" + "end", False),
        ("single bytes 0x80-0x9F", "c1" + "".join(chr(b) for b in range(0x80, 0xA0)) + "end", False),
        ("C1 controls in UTF-8", "c1u" + utf8(*range(0x80, 0xA0)) + "end", False),
        ("bidirectional controls", "bidi" + utf8(0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069,
                                               0x200E, 0x200F, 0x061C) + "end", False),
        ("zero-width characters", "zw" + utf8(0x200B, 0x200C, 0x200D, 0x2060, 0xFEFF) + "end", False),
        ("letters", "caf\xe9 " + utf8(0xE9, 0x20AC, 0x1F600), False),
        ("16-bit U+009B and U+202E", "wide\u009bname\u202eend", True),
    ]
    every = unshown_code_points()
    for first in range(0, len(every), CODE_POINTS_A_NAME):
        piece = every[first:first + CODE_POINTS_A_NAME]
        found.append(("code points from U+%04X" % piece[0], "all" + utf8(*piece) + "end", False))
    return found


def as_received(text, wide):
    """The name's bytes as the server holds them: 16-bit characters past 255 become 127."""
    if wide:
        return bytes(ord(c) if ord(c) < 256 else 127 for c in text)
    return text.encode("latin-1")


def well_formed_at(data, at):
    """The character of the well-formed UTF-8 sequence of two to four bytes at data[at], and
    its length; (None, 1) when none starts there. Python's strict decoder decides."""
    for length in (2, 3, 4):
        try:
            decoded = data[at:at + length].decode("utf-8")
        except UnicodeDecodeError:
            continue
        if len(decoded) == 1:
            return decoded, length
    return None, 1


def escaped(data):
    """The oracle: the bytes as a log line should show them."""
    out, at = bytearray(), 0
    while at < len(data):
        byte = data[at]
        if byte < 0x20 or byte == 0x7F:
            out += b"\\x%02x" % byte
            at += 1
            continue
        if byte < 0x80:
            out.append(byte)
            at += 1
            continue
        character, length = well_formed_at(data, at)
        if character is None:
            out += b"\\x%02x" % byte if byte <= 0x9F else bytes([byte])
        elif unicodedata.category(character) in UNSHOWN_CATEGORIES:
            code = ord(character)
            out += (b"\\U%08x" if code > 0xFFFF else b"\\u%04x") % code
        else:
            out += data[at:at + length]
        at += length
    return bytes(out)


def raw_characters(text):
    """What a line of text holds as it came: controls besides the CR LF end, single bytes 0x80
    to 0x9F, code points of the categories above."""
    bad = []
    for line in text.split(b"\n"):
        line = line[:-1] if line.endswith(b"\r") else line
        at = 0
        while at < len(line):
            byte = line[at]
            if byte < 0x80:
                if byte < 0x20 or byte == 0x7F:
                    bad.append((line, "byte 0x%02x" % byte))
                at += 1
                continue
            character, length = well_formed_at(line, at)
            if character is None and byte <= 0x9F:
                bad.append((line, "byte 0x%02x" % byte))
            elif character is not None and unicodedata.category(character) in UNSHOWN_CATEGORIES:
                bad.append((line, "U+%04X" % ord(character)))
            at += length
    return bad


def check_text(name, text, expected, failures):
    bad = raw_characters(text)
    if bad:
        failures.append("the server's %s holds %i raw characters, the first %r" % (name, len(bad), bad[:3]))
    for what, line in expected:
        if line not in text:
            failures.append("the server's %s lacks the name of %s as %r" % (name, what, line))


def main():
    program, fixture = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoServerPeerText-") as folder:
        game = game_folder(Path(folder) / "A", program, fixture)
        server = Server(game, SERVER_FRAMES)
        if not server.listening.wait(120):
            failures.append("the server never listened")
            server.finish("server", failures)
            return report(log_of(game), "", failures)
        port = server.port
        expected = []
        for what, text, wide in names():
            peer = game_peer.Peer(port)
            try:
                if not peer.log_in("SampleMap?Name=%s?Class=%s" % (text, PLAYER_CLASS), 30, wide):
                    failures.append("the peer whose name holds %s was not welcomed: %r" % (what, peer.lines))
            finally:
                peer.close()
            expected.append((what, b"Login request: SampleMap?Name=" + escaped(as_received(text, wide)) + b"?Class="))
        output = server.finish("server", failures)
        check_text("standard output", output, expected, failures)
        check_text("Tarvex.log", (game / "System" / "Tarvex.log").read_bytes(), expected, failures)
        return report(log_of(game), "", failures)


if __name__ == "__main__":
    sys.exit(main())
