#!/usr/bin/env python3
"""The program as a dedicated server and as its client on 127.0.0.1, on two copies of the sample game.

    server_client_test.py TARVEX FIXTURE

Folder A serves SampleMap (`SampleMap -server -PORT=0`, on the port it names) with the network device and its
settings that the sample game's ini names (IpDrv.TcpNetDriver) and TestDownload added to its
ServerPackages; folder B, without TestDownload.u,
runs the client (`127.0.0.1:<port>`), both under the harness in real time for a fixed number of
frames with a state log. Once the client has joined, replayed key presses run the commands
that folder B's user ini binds to them: SOCKETS, then DEMOREC, then TONICUM (the renderer takes
commands only with cheats on) and STAT NET, whose page logs the connection's figures. While both run, a hostile sender fires bounded
garbage at the server: random bytes, truncated and cut-off packets, a login before its
greeting and a join without a login; and a scripted peer that logs in asks for files it may
not have: a package on the server's disk that the server does not list, 16 bytes that spell a
path with separators and "..", and TestDownload again on a second channel while its first
request is served and on the first channel once more.

Checked: every run exits 0 with no Critical line and no sanitizer report; the login lines of
both sides; each of the peer's bad requests closes its channel with no file byte sent, and
the server sends TestDownload to the client and to the peer's first request alone; the cached download equals the server's package (sha1sum); the client's pings
are under a second; SOCKETS lists the server connection with its control channel and the
mover's actor channel; the server's mover reaches the client and moves there to the end, at
the server's locations; the demo file reads to its exact end as records (int32 frame, double
time, int32 length 1 to 512, a packet whose last byte is not 0); then a third run in folder B
refuses a DEMOPLAY whose player class does not load and plays on, plays the demo from Entry to its end and travels back to Entry, the mover's locations there
frame by frame a contiguous run of the client's from the frame the recording began.
"""
import random
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "IpDrv"))

import game_peer  # noqa: E402
import packet  # noqa: E402
import sample_game  # noqa: E402
from vopackage.reader import read_package  # noqa: E402
from udp_login_test import add_ini_lines, expect_lines, finish, log_of, report, start, start_server  # noqa: E402
from udp_server_test import MAX_PACKET, greeting  # noqa: E402

SERVER_FRAMES = 900
# The server outlasts the client, whose login takes frames of its own.
CLIENT_FRAMES = 600
PLAY_FRAMES = 700
HOSTILE_DATAGRAMS = 300
HOSTILE_SECONDS = 10.0
# The client's frames at which its bound keys are pressed: late enough to have joined (a join
# takes a few seconds of the 30 frames a second), early enough to record a good part of the run.
SOCKETS_FRAME = 300
DEMOREC_FRAME = 320
CHEATS_FRAME = 340
STAT_NET_FRAME = 350
# Function keys F1 to F4 of the key enumeration; a press and a release of the harness.
SOCKETS_KEY, DEMOREC_KEY, CHEATS_KEY, STAT_NET_KEY = 0x70, 0x71, 0x72, 0x73
PRESS, RELEASE = 1, 3
# The playback's first frames, while it loads the map and takes in the records it waited for.
CAUGHT_UP_FRAMES = 30
# A ping of a client on the same machine: far below a second.
MAX_PING_MS = 1000
# The mover crosses a whole unit every four frames or so: a copy that still moves shows a new
# location within this many of the client's last frames.
LAST_FRAMES = 30
# The player's class: the demo's URL carries it, as the start URL carries the user's defaults.
PLAYER_CLASS = "SampleGame.SamplePawn"


def game_folder(game, program, fixture):
    """A sample game folder as it comes: its ini names the UDP network device and its settings."""
    sample_game.lay_out(game, program, fixture)
    return game


def bind_keys(game):
    """The user ini template binds F1 to SOCKETS, F2 to DEMOREC m3, F3 to TONICUM and F4 to STAT NET
    beside the sample game's own bindings; the sample game's console logs what the commands print
    to it."""
    ini = game / "System" / "DefUser.ini"
    text = ini.read_bytes()
    assert b"[Engine.Input]\r\n" in text
    ini.write_bytes(text.replace(b"[Engine.Input]\r\n", b"[Engine.Input]\r\nF1=SOCKETS\r\nF2=DEMOREC m3\r\nF3=TONICUM\r\nF4=STAT NET\r\n"))


def key_presses():
    """A harness recording that presses and releases F1 to F4 in turn, at their frames."""
    lines = ["VX3HARNESS 1"]
    for frame, key in ((SOCKETS_FRAME, SOCKETS_KEY), (DEMOREC_FRAME, DEMOREC_KEY), (CHEATS_FRAME, CHEATS_KEY),
                       (STAT_NET_FRAME, STAT_NET_KEY)):
        lines += ["e %i T I %i %i 00000000" % (frame, key, PRESS),
                  "e %i T I %i %i 00000000" % (frame + 1, key, RELEASE)]
    return ("\r\n".join(lines) + "\r\n").encode()


def bunch_packet(bunch, **extra):
    return packet.encode(dict({"number": 1, "items": [["bunch", bunch]]}, **extra), MAX_PACKET)


def package_guid(path):
    """The package's GUID as the USES lines print it."""
    return "".join("%08X" % word for word in read_package(path.read_bytes(), None).to_json()["guid"])


def probe_files(port, system, found):
    """A peer logs in and asks for what it may not have, each on a file channel of its own
    (TestDownload's repeats aside); found["channels"] maps each bad request to its channel."""
    peer = game_peer.Peer(port)
    try:
        if not peer.log_in("SampleMap?Name=Prober", 120):
            found["error"] = "the probing peer was not welcomed: %r" % peer.lines[-3:]
            return
        listed = peer.uses()
        unlisted = [path for path in sorted(system.glob("*.u")) if package_guid(path) not in listed.values()]
        if "TestDownload" not in listed or not unlisted:
            found["error"] = "the server lists %r of %r" % (sorted(listed), sorted(p.name for p in system.glob("*.u")))
            return
        offered = game_peer.guid_bytes(listed["TestDownload"])
        found["channels"] = {"an unlisted " + unlisted[0].name: 2, "a path": 3, "a second file at once": 5,
                             "a second request on a channel": 4}
        peer.request_file(2, game_peer.guid_bytes(package_guid(unlisted[0])))
        peer.request_file(3, b"..\\System\\Core.u")
        # One packet: the first is served, the others arrive while it is.
        peer.send([peer.bunch(4, game_peer.CHTYPE_FILE, offered), peer.bunch(5, game_peer.CHTYPE_FILE, offered),
                   peer.bunch(4, game_peer.CHTYPE_FILE, offered)])
        peer.pump(3.0, lambda: peer.closed >= set(found["channels"].values()))
        found["closed"], found["file_bytes"] = peer.closed, peer.file_bytes
    finally:
        peer.close()


def check_probe(found, failures):
    if "error" in found:
        failures.append(found["error"])
        return
    for request, channel in found.get("channels", {}).items():
        if channel not in found["closed"]:
            failures.append("the server left the channel of %s open" % request)
        if found["file_bytes"].get(channel):
            failures.append("the server sent %i bytes for %s" % (found["file_bytes"][channel], request))


def hostile_datagrams(rng):
    """Bounded garbage for the server: each kind many times over, in a seeded order."""
    hello = greeting("HELLO REVISION=0 MINVER=338 VER=338")
    kinds = [
        lambda: bytes(rng.randrange(256) for _ in range(rng.randrange(1, MAX_PACKET + 1))),
        lambda: b"\x00",
        lambda: hello[:rng.randrange(1, len(hello))],
        # A bunch whose length runs past its packet.
        lambda: bunch_packet({"ch": 0, "reliable": 1, "seq": 1, "type": 1, "data": "41", "length": 4000}),
        # Channel 1022 opened with a type nobody knows, and an actor channel opened by a client.
        lambda: bunch_packet({"open": 1, "reliable": 1, "ch": 1022, "seq": 1, "type": 7, "data": "00"}),
        lambda: bunch_packet({"open": 1, "reliable": 1, "ch": 5, "seq": 1, "type": 2, "data": "0102"}),
        lambda: greeting("LOGIN RESPONSE=1 URL=SampleMap?Name=\x01\x07?Class=%s?Listen" % PLAYER_CLASS),
        lambda: greeting("JOIN"),
        lambda: bunch_packet({"open": 1, "reliable": 1, "ch": 0, "seq": 1, "type": 1, "data": "00"}, cut=9),
    ]
    return [rng.choice(kinds)() for _ in range(HOSTILE_DATAGRAMS)]


def send_hostile(port, datagrams, stop):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
        pause = HOSTILE_SECONDS / len(datagrams)
        for datagram in datagrams:
            if stop.is_set():
                return
            try:
                sender.sendto(datagram, ("127.0.0.1", port))
            except OSError:
                pass
            time.sleep(pause)


def float_of(bits):
    return struct.unpack("<f", struct.pack("<I", int(bits, 16)))[0]


def mover_places(state_path, after_frame=0):
    """(frame, (x, y, z)) of every state line of a SampleMover on SampleMap after a frame."""
    places, frame, level = [], 0, None
    for line in state_path.read_text(errors="replace").splitlines() if state_path.exists() else []:
        fields = line.split()
        if fields and fields[0] == "F":
            frame, level = int(fields[1]), fields[2]
        elif level == "SampleMap" and frame > after_frame and len(fields) > 8 and fields[2] == "SampleMover":
            places.append((frame, tuple(float_of(bits) for bits in fields[6:9])))
    return places


def mover_frames(state_path, after_frame=0):
    """(frame, (x, y, z)) of a SampleMover on SampleMap for every frame after a frame, once one
    is known: a state log writes an actor's line only in the frames that change it."""
    frames, frame, level, place = [], 0, None, None
    for line in state_path.read_text(errors="replace").splitlines() if state_path.exists() else []:
        fields = line.split()
        if fields and fields[0] == "F":
            if level == "SampleMap" and frame > after_frame and place:
                frames.append((frame, place))
            frame, level = int(fields[1]), fields[2]
        elif len(fields) > 8 and fields[2] == "SampleMover":
            place = tuple(float_of(bits) for bits in fields[6:9])
    if level == "SampleMap" and frame > after_frame and place:
        frames.append((frame, place))
    return frames


def joined_frame(state_path):
    """The client's frame at which its local map went (every actor removed), else 0."""
    frame = 0
    for line in state_path.read_text(errors="replace").splitlines() if state_path.exists() else []:
        fields = line.split()
        if fields and fields[0] == "F":
            frame = int(fields[1])
        elif fields and fields[0] == "D":
            return frame
    return 0


def check_mover(server_state, client_state, failures, frames=CLIENT_FRAMES):
    """The client's mover keeps moving to the end of its run of frames, every location one of the
    server's."""
    server = {place for _, place in mover_places(server_state)}
    rounded = {tuple(float(round(c)) for c in place) for place in server}
    client = mover_places(client_state, joined_frame(client_state))
    if not client:
        failures.append("the client's state log shows no replicated SampleMover")
        return
    for frame, place in client:
        if place not in server and place not in rounded:
            failures.append("client frame %i: the mover at %r, where the server never had it" % (frame, place))
            return
    last = [place for frame, place in client if frame > frames - LAST_FRAMES]
    if len(set(last)) < 2:
        failures.append("the client's mover stands still at the end: %r" % client[-1:])


def check_playback(client_state, play_state, failures):
    """Once the playback has caught up, its mover's locations are a contiguous run of the client's
    from the frame the recording began."""
    client = [place for _, place in mover_frames(client_state, DEMOREC_FRAME - 1)]
    played = [place for _, place in mover_frames(play_state)]
    if not played:
        failures.append("the playback's state log shows no SampleMover")
        return
    for skipped in range(min(len(played), CAUGHT_UP_FRAMES) + 1):
        run = played[skipped:]
        if run and any(client[start:start + len(run)] == run for start in range(len(client) - len(run) + 1)):
            return
    failures.append("the playback's %i mover locations %r.. are no run of the client's %r.." %
                    (len(played), played[:3], client[:3]))


def check_sockets(client_log, port, failures):
    """SOCKETS listed the client's open server connection with its control channel and the
    mover's actor channel."""
    head = "ScriptLog: Connections:"
    listing = []
    for line in client_log.split(head, 1)[1].splitlines()[1:] if head in client_log else []:
        if not line.startswith("ScriptLog:    "):
            break
        listing.append(line)
    listing = "\n".join(listing)
    expect_lines(listing, "SOCKETS listing", [
        r"^ScriptLog:    Server 127\.0\.0\.1 127\.0\.0\.1:%i state: Open$" % port,
        r"^ScriptLog:       Channel 0: Text State=open$",
        r"^ScriptLog:       Channel \d+: Actor=SampleMover SampleMap\.SampleMover\d+ \(Role=1 RemoteRole=4\) "
        r"State=open$",
    ], failures)


def check_files_sent(server_log, failures):
    """The peer's four bad file requests were refused; the server began to send TestDownload to
    the client and to the peer's first request, nothing else."""
    refused = re.findall(r"^DevNet: Received invalid file request$", server_log, re.MULTILINE)
    if len(refused) < 4:
        failures.append("the server refused %i file requests, not 4" % len(refused))
    sent = re.findall(r"^DevNet: Sending '([^']*)'$", server_log, re.MULTILINE)
    if sent != ["TestDownload.u"] * 2:
        failures.append("the server sent %r, not TestDownload.u twice" % sent)


def check_pings(client_log, failures):
    """The NET page logged the client's connection under its column headers, one line a statistics
    interval; the last ping is under a second (the first may come before any round trip was
    measured)."""
    _, headed, lines = client_log.partition("Ping  Ch Loss IRate ORate IBnch OBnch  IPkt  OPkt ILoss OLoss")
    pings = [int(ping) for ping in re.findall(r"^\w+: +(-?\d+) +\d+ +-?\d+% ", lines, re.MULTILINE)]
    if not headed:
        failures.append("the client's NET page logged no headers")
    elif not pings:
        failures.append("the client's NET page logged no ping")
    elif not 0 <= pings[-1] < MAX_PING_MS:
        failures.append("the client's last ping of %r is not under %i" % (pings, MAX_PING_MS))


def demo_records(path):
    """The records of a demo file; a failure text when it does not read to its exact end."""
    data = path.read_bytes() if path.exists() else b""
    at, records = 0, []
    while at < len(data):
        if at + 16 > len(data):
            return None, "a record head cut at byte %i" % at
        frame, seconds, length = struct.unpack_from("<idi", data, at)
        at += 16
        if not 1 <= length <= 512 or at + length > len(data):
            return None, "record %i: length %i at byte %i" % (len(records), length, at)
        if data[at + length - 1] == 0:
            return None, "record %i: its packet ends in 0" % len(records)
        records.append((frame, seconds, length))
        at += length
    return records, "" if records else "no records"


def sha1sum(path):
    return subprocess.run(["sha1sum", str(path)], capture_output=True, text=True, check=True).stdout.split()[0]


def check_no_critical(name, log, failures):
    for line in log.splitlines():
        if line.startswith("Critical:"):
            failures.append("the %s logged %r" % (name, line))
            return


def main():
    program, fixture = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoServerClient-") as folder:
        server_game = game_folder(Path(folder) / "A", program, fixture)
        client_game = game_folder(Path(folder) / "B", program, fixture)
        offered = server_game / "System" / "TestDownload.u"
        shutil.copy2(Path(fixture) / "Download" / "TestDownload.u", offered)
        add_ini_lines(server_game, "Engine.GameEngine", ["ServerPackages=TestDownload"])
        bind_keys(client_game)
        (client_game / "Tests" / "m3keys.txt").write_bytes(key_presses())
        # A playback whose class does not load is refused, and the program goes on to the one that
        # does. (One that names no class plays as the entry level's own.)
        (client_game / "Tests" / "m3play.txt").write_bytes(
            b"DEMOPLAY m3?Class=SampleGame.NoSuchPawn\r\nDEMOPLAY m3?Class=%s\r\n" % PLAYER_CLASS.encode())
        server, port = start_server(server_game, ["SampleMap", "-server", "-HARNESSFRAMES=%i" % SERVER_FRAMES,
                                                  "-HARNESSSTATE=..\\Logs\\server.txt"])
        stop = threading.Event()
        hostile = threading.Thread(target=send_hostile, args=(port, hostile_datagrams(random.Random(3)), stop))
        hostile.start()
        probed = {}
        prober = threading.Thread(target=probe_files, args=(port, server_game / "System", probed))
        prober.start()
        client = start(client_game, ["127.0.0.1:%i" % port, "-HARNESSFRAMES=%i" % CLIENT_FRAMES,
                                     "-HARNESSSTATE=..\\Logs\\client.txt", "-HARNESSREPLAY=..\\Tests\\m3keys.txt"])
        finish(client, "client", failures)
        stop.set()
        hostile.join()
        prober.join()
        finish(server, "server", failures)
        server_log, client_log = log_of(server_game), log_of(client_game)
        expect_lines(client_log, "client", [
            r"^ScriptLog: Demo recording started to m3\.dem$",
            r"^DevNet: PendingLevel received: CHALLENGE VER=338 CHALLENGE=-?\d+$",
            r"^DevNet: PendingLevel received: USES .*PKG=TestDownload",
            r"^DevNet: PendingLevel received: WELCOME LEVEL=SampleMap LONE=0",
            r"^DevNet: Receiving package 'TestDownload'",
            r"^Log: Bringing Level SampleMap\.MyLevel up for play \([1-9]",
            r"^Log: Possessed PlayerPawn: SamplePawn Entry\.SamplePawn\d+$",
        ], failures)
        expect_lines(server_log, "server", [
            r"^DevNet: TcpNetDriver on port %i$" % port,
            r"^DevNet: Login request: SampleMap(\.vxm)?\?Name=Player\?Class=SampleGame\.SamplePawn$",
            r"^DevNet: Level server received: JOIN$",
            r"^DevNet: Join succeeded: ",
            r"^Log: Harness: run complete at frame %i$" % SERVER_FRAMES,
        ], failures)
        check_no_critical("server", server_log, failures)
        check_no_critical("client", client_log, failures)
        check_pings(client_log, failures)
        check_files_sent(server_log, failures)
        check_probe(probed, failures)
        check_sockets(client_log, port, failures)
        cached = sorted((client_game / "Cache").glob("*.txx")) if (client_game / "Cache").exists() else []
        if len(cached) != 1:
            failures.append("the cache holds %r, not one package" % [path.name for path in cached])
        elif sha1sum(cached[0]) != sha1sum(offered):
            failures.append("%s differs from the server's TestDownload.u" % cached[0].name)
        check_mover(server_game / "Logs" / "server.txt", client_game / "Logs" / "client.txt", failures)
        records, error = demo_records(client_game / "System" / "m3.dem")
        if error:
            failures.append("m3.dem: " + error)

        shutil.copy2(client_game / "System" / "Tarvex.log", client_game / "Logs" / "client.log")
        play = start(client_game, ["Entry", "-HARNESSFRAMES=%i" % PLAY_FRAMES, "-HARNESSSTATE=..\\Logs\\play.txt",
                                   "EXEC=..\\Tests\\m3play.txt"])
        finish(play, "playback", failures)
        play_log = log_of(client_game)
        expect_lines(play_log, "playback", [
            r"^Log: Attempting to play demo m3\.dem$",
            r"^\w+: Demo playback failed: ",
            r"^DevNet: DemoPlayPendingLevel received: WELCOME LEVEL=SampleMap",
            r"^Log: Bringing Level SampleMap\.MyLevel up for play",
            r"^Log: Back to the entry level$",
        ], failures)
        if "Failed to read demo file packet" in play_log:
            failures.append("the playback could not read a record")
        check_no_critical("playback", play_log, failures)
        check_playback(client_game / "Logs" / "client.txt", client_game / "Logs" / "play.txt", failures)
        if failures:
            print("--- playback log\n" + play_log[-4000:])
        return report(server_log, (client_game / "Logs" / "client.log").read_text(errors="replace"), failures)


if __name__ == "__main__":
    sys.exit(main())
