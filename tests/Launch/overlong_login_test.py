#!/usr/bin/env python3
"""The program as a client of a dedicated server on 127.0.0.1 with player names too long for
the login: neither client's run goes on as though it had logged in.

    overlong_login_test.py TARVEX FIXTURE

A name of 600 characters fits the command line but not the control channel's bunch: the client
says that its login request is too long to send and ends the attempt (the server never sees a
login), and its harness run of 200 frames ends at its frame count. Names of 10,000 and 3,000
characters do not fit the command line: that argument is left out with a warning, and as it is
the start URL the start ends with exit code 1, saying that the URL is too long (it once started
the local default map without a word) and, for the one that the rebuilt line of 4095 characters
holds whole, its length to the character (each argument was once cut to 1023 characters).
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
from udp_login_test import expect_lines, log_of, start, start_server  # noqa: E402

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
        server, port = start_server(server_game, ["SampleMap", "-server", "-HARNESSFRAMES=%i" % SERVER_FRAMES])
        fitting = run_client(game_folder(Path(folder) / "A", program, fixture), port, 600, failures)
        expect_lines(fitting, "client with a name of 600 characters", [
            r"^Log: Pending connection to .* failed: The login request \(\d+ characters\) is too long to send$",
            r"^Log: Harness: run complete at frame %i$" % FRAMES,
        ], failures)
        # The line main rebuilds holds 4095 characters: a URL it holds whole is measured whole.
        for folder_name, name_length, measured in (("B", 10000, r"\d+"), ("C", 3000, "%i" % len(client_url(port, 3000)))):
            overlong = run_client(game_folder(Path(folder) / folder_name, program, fixture), port, name_length,
                                  failures, code=1)
            expect_lines(overlong, "client with a name of %i characters" % name_length, [
                r"^Warning: Command line: 1 arguments left out, the line holds at most 1023 characters$",
                r"^Critical: The start URL \(%s characters\) is too long: the command line holds at most 1023 "
                r"characters$" % measured,
            ], failures)
            if re.search(r"^Log: Harness: run complete", overlong, re.MULTILINE):
                failures.append("the client whose start URL of %i characters was left out ran its map" % name_length)
        server.kill()
        server.communicate()
        if re.search(r"^DevNet: Login request: ", log_of(server_game), re.MULTILINE):
            failures.append("the server saw a login request")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
