#!/usr/bin/env python3
"""The program as a dedicated server on 127.0.0.1: a scripted client (tests/tools/game_peer.py)
joins and goes silent without a word; a greeting comes from its address and port in a packet
whose number a stranger chose, and the server's answer there acknowledges no packet of that
number (the client at the address would take it for one of its own); then a newcomer starts
afresh from the same address and port (its packets numbered from 0 again, as behind a NAT that
reuses an outside port). The newcomer is welcomed well within the time-out, and the server says
that it ended the stale connection.

    stale_port_test.py TARVEX FIXTURE
"""
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "IpDrv"))
sys.path.insert(0, str(ROOT / "tests" / "Launch"))

import game_peer  # noqa: E402
import login_flood  # noqa: E402
import packet  # noqa: E402
import ports  # noqa: E402
from server_client_test import game_folder  # noqa: E402

WELCOME_SECONDS = 20.0
URL = "SampleMap?Name=Stale"
# Far from the joined client's own numbers, so that its connection does not take the packet.
CHOSEN_NUMBER = 9000
ANSWER_SECONDS = 2.0


def answer_to_a_chosen_greeting(peer):
    """A greeting from the peer's address and port in a packet of CHOSEN_NUMBER; the packets
    that came back within ANSWER_SECONDS, decoded."""
    greeting = {"open": 1, "reliable": 1, "ch": 0, "seq": 1, "type": game_peer.CHTYPE_CONTROL,
                "data": game_peer.text_data(game_peer.HELLO).hex()}
    peer.sock.sendto(packet.encode({"number": CHOSEN_NUMBER, "items": [["bunch", greeting]]}, game_peer.MAX_PACKET),
                     peer.server)
    decoded, end = [], time.time() + ANSWER_SECONDS
    while time.time() < end:
        try:
            decoded.append(packet.decode(peer.sock.recv(4096), game_peer.MAX_PACKET))
        except OSError:
            pass
    return decoded


def check_answer(decoded, failures):
    answers = [d for d in decoded if any(kind == "bunch" and item["ch"] == 0 and
                                         any(t.startswith("CHALLENGE") for t in game_peer.texts_of(bytes.fromhex(item["data"])))
                                         for kind, item in d["items"])]
    acknowledged = [d for d in decoded if ["ack", CHOSEN_NUMBER] in d["items"]]
    print("the greeting of a chosen number: %i answers, %i packets that acknowledge it" % (len(answers), len(acknowledged)))
    if not answers:
        failures.append("the greeting at the joined client's port was not answered")
    if acknowledged:
        failures.append("the server acknowledged the number a stranger chose: %r" % acknowledged[0])


def main():
    program, fixture = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoStalePort-") as folder:
        game = game_folder(Path(folder) / "A", program, fixture)
        server = login_flood.TimedProcess(game, ["SampleMap", "-server", ports.ANY_PORT,
                                                 "-HARNESSFRAMES=1000000"])
        stale = None
        try:
            port = server.listening_port(120)
            if port is None:
                failures.append("the server never listened")
                return 1
            stale = game_peer.Peer(port)
            if not stale.log_in(URL):
                failures.append("the first client was not welcomed")
                return 1
            stale.say("JOIN")
            stale.pump(1.0)
            if server.when("Join succeeded", 10) is None:
                failures.append("the first client did not join")
            check_answer(answer_to_a_chosen_greeting(stale), failures)
            # The newcomer: the same socket, so the same address and port, with a fresh start.
            newcomer = game_peer.Peer(port)
            newcomer.sock.close()
            newcomer.sock = stale.sock
            begin = time.time()
            welcomed = newcomer.log_in(URL, seconds=WELCOME_SECONDS)
            took = time.time() - begin
            print("the newcomer at the stale port: %s after %.2f s" % ("welcomed" if welcomed else "not welcomed", took))
            if not welcomed:
                failures.append("the newcomer at the stale port was not welcomed within %.0f s" % WELCOME_SECONDS)
            if server.when("ends the stale connection", 5) is None:
                failures.append("the server did not say that it ended the stale connection")
        finally:
            if stale:
                stale.close()
            login_flood.end_test(server, failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
