#!/usr/bin/env python3
"""The program as a client of a dedicated server on 127.0.0.1 with player names too long for
the login: neither client's run goes on as though it had logged in.

    overlong_login_test.py TARVEX FIXTURE

A name of 600 characters fits the command line but not the control channel's bunch: the client
says that its login request is too long to send and ends the attempt (the server never sees a
login), and its harness run of 200 frames ends at its frame count. A name of 10,000 characters
does not fit the command line: that argument is left out with a warning, and as it is the start
URL the start ends with exit code 1, saying that the URL is too long and how long it is (it once
started the local default map without a word).
"""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "IpDrv"))
sys.path.insert(0, str(ROOT / "tests" / "Launch"))

from server_client_test import PLAYER_CLASS, game_folder  # noqa: E402
from udp_login_test import expect_lines, log_of, start  # noqa: E402
from udp_server_test import free_port  # noqa: E402

FRAMES = 200
# 200 frames take under 7 s at the harness's 30 a second; the client once waited 30 s for an
# answer to a login it never sent.
RUN_SECONDS = 25
SERVER_FRAMES = 1800


def client_url(port, name_length):
    return "127.0.0.1:%i?Name=%s?Class=%s" % (port, "N" * name_length, PLAYER_CLASS)


def run_client(game, port, name_length, failures, code=0):
    url = client_url(port, name_length)
    client = start(game, [url, "-HARNESSFRAMES=%i" % FRAMES])
    try:
        client.communicate(timeout=RUN_SECONDS)
    except subprocess.TimeoutExpired:
        client.kill()
        client.communicate()
        failures.append("the client with a name of %i characters ran past %i s" % (name_length, RUN_SECONDS))
    if client.returncode != code:
        failures.append("the client with a name of %i characters ended with %r" % (name_length, client.returncode))
    return log_of(game)


def main():
    program, fixture = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoOverlongLogin-") as folder:
        server_game = game_folder(Path(folder) / "Server", program, fixture)
        port = free_port()
        server = start(server_game, ["SampleMap", "-server", "-PORT=%i" % port, "-HARNESSFRAMES=%i" % SERVER_FRAMES])
        fitting = run_client(game_folder(Path(folder) / "A", program, fixture), port, 600, failures)
        expect_lines(fitting, "client with a name of 600 characters", [
            r"^Log: Pending connection to .* failed: The login request \(\d+ characters\) is too long to send$",
            r"^Log: Harness: run complete at frame %i$" % FRAMES,
        ], failures)
        overlong = run_client(game_folder(Path(folder) / "B", program, fixture), port, 10000, failures, code=1)
        expect_lines(overlong, "client with a name of 10,000 characters", [
            r"^Warning: Command line: 1 arguments left out, the line holds at most 1023 characters$",
            r"^Critical: The start URL \(%i characters\) is too long: the command line holds at most 1023 characters$"
            % len(client_url(port, 10000)),
        ], failures)
        if re.search(r"^Log: Harness: run complete", overlong, re.MULTILINE):
            failures.append("the client whose start URL was left out ran its map")
        server.kill()
        server.communicate()
        if re.search(r"^DevNet: Login request: ", log_of(server_game), re.MULTILINE):
            failures.append("the server saw a login request")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
