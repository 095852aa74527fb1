#!/usr/bin/env python3
"""Two test hosts log in over UDP on 127.0.0.1: a client downloads the package it lacks, loads
the server's map and joins.

Game folder A holds the server: `SERVER TestMap -SERVER -PORT=0`, whose ServerPackages
name TestDownload (the fixture tool's downloadable package, Fixture/Download/TestDownload.u). Game folder B holds the client
without TestDownload.u: `127.0.0.1:<port>`, its cache at `..\\Cache`, downloads allowed. Both run
under the harness in real time for a fixed number of frames and must end with 0. The client's
log must show the login lines, the download and the join; the server's the login request and
the join; the cached file must equal A's package byte for byte.

    python3 tests/IpDrv/udp_login_test.py HOST FIXTURE-FOLDER
"""
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "tools"))

import ports  # noqa: E402
from udp_server_test import game_folder  # noqa: E402

SERVER_FRAMES = 420
CLIENT_FRAMES = 240


def add_ini_lines(game, section, lines):
    ini = game / "System" / "Default.ini"
    text = ini.read_bytes().decode("latin-1")
    newline = "\r\n" if "\r\n" in text else "\n"
    head = "[%s]%s" % (section, newline)
    block = "".join(line + newline for line in lines)
    text = text.replace(head, head + block) if head in text else text + newline + head + block
    ini.write_bytes(text.encode("latin-1"))


def start(game, args):
    env = dict(os.environ, SDL_VIDEO_DRIVER="dummy")
    env.pop("DISPLAY", None)
    harness = ["-HARNESS", "-HARNESSREALTIME"]
    return subprocess.Popen([str(game / "System" / "Tarvex")] + args + harness, cwd=game / "System", env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")


def start_server(game, args):
    """A server on a port of the system's choice (args without PORT=) and that port, once it
    listens. A server that never listens ends the test, with its log."""
    server = start(game, args + [ports.ANY_PORT])
    port = ports.port_in_log(game / "System" / "Tarvex.log", server)
    if port is None:
        server.kill()
        _, errors = server.communicate()
        print("--- server log\n" + log_of(game)[-5000:] + errors[-2000:])
        sys.exit("FAILED: the server never said which port it listens on")
    return server, port


def log_of(game):
    path = game / "System" / "Tarvex.log"
    return path.read_text(errors="replace") if path.exists() else ""


def finish(process, name, failures):
    try:
        _, errors = process.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        process.kill()
        _, errors = process.communicate()
        failures.append("the %s did not end" % name)
        return
    if process.returncode != 0:
        failures.append("the %s ended with %s: %s" % (name, process.returncode, errors[-2000:]))


def expect_lines(log, name, patterns, failures):
    for pattern in patterns:
        if not re.search(pattern, log, re.MULTILINE):
            failures.append("the %s logged no line like %r" % (name, pattern))


def report(server_log, client_log, failures):
    """The run's verdict as the script's exit code, with both logs' ends when it failed."""
    if not failures:
        print("ok")
        return 0
    print("--- server log\n" + server_log[-5000:])
    print("--- client log\n" + client_log[-5000:])
    for failure in failures:
        print("FAILED:", failure)
    return 1


def main():
    host, fixture = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoUdpLogin-") as folder:
        server_game = game_folder(Path(folder) / "A", host, fixture)
        client_game = game_folder(Path(folder) / "B", host, fixture)
        offered = server_game / "System" / "TestDownload.u"
        shutil.copy2(Path(fixture) / "Download" / "TestDownload.u", offered)
        add_ini_lines(server_game, "Engine.GameEngine", ["ServerPackages=TestDownload"])
        server, port = start_server(server_game, ["SERVER", "TestMap", "-SERVER", "-HARNESSFRAMES=%i" % SERVER_FRAMES])
        # The fixture's entry map has no player start to name the waiting player's class.
        client = start(client_game, ["127.0.0.1:%i?Class=TestGame.TestPawn" % port, "-HARNESSFRAMES=%i" % CLIENT_FRAMES])
        finish(client, "client", failures)
        finish(server, "server", failures)
        server_log, client_log = log_of(server_game), log_of(client_game)
        expect_lines(client_log, "client", [
            r"^DevNet: PendingLevel received: CHALLENGE VER=338 CHALLENGE=-?\d+$",
            r"^DevNet: PendingLevel received: USES .*PKG=TestDownload",
            r"^DevNet: PendingLevel received: WELCOME LEVEL=TestMap LONE=0",
            r"^DevNet: Welcomed by server: LEVEL=TestMap LONE=0",
            r"^DevNet: Receiving package 'TestDownload'",
            r"^Log: Bringing Level TestMap\.MyLevel up for play",
        ], failures)
        expect_lines(server_log, "server", [
            r"^Log: Client netspeed is [1-9]\d*$",
            r"^DevNet: Login request: TestMap(\.vxm)?\?Name=Player\?Class=TestGame\.TestPawn$",
            r"^DevNet: Level server received: JOIN$",
            r"^DevNet: Join succeeded: ",
        ], failures)
        if re.search(r"NETSPEED 0$", client_log + server_log, re.MULTILINE):
            failures.append("a net speed of 0 went to the server")
        cached = list((client_game / "Cache").glob("*.txx")) if (client_game / "Cache").exists() else []
        if len(cached) != 1:
            failures.append("the cache holds %r, not one package" % [path.name for path in cached])
        elif not filecmp.cmp(cached[0], offered, shallow=False):
            failures.append("%s differs from the server's TestDownload.u" % cached[0].name)
        return report(server_log, client_log, failures)


if __name__ == "__main__":
    sys.exit(main())
