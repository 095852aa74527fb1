#!/usr/bin/env python3
"""A dedicated server whose script sends its players to another map: three processes on
127.0.0.1, each on a copy of the sample game with the travel scene's maps; one case a run.

    server_travel_test.py TARVEX FIXTURE CASE

send    Folder A serves TravelSendMap, whose TravelSender calls ClientTravel("TravelArrivalMap")
        on every player pawn twice a second; folders B and C join it. The call goes to each
        client as a remote call: both clients arrive in TravelArrivalMap (their own, as the URL
        names no server), and the server goes on to the end of its run with exit code 0.
change  Folder A serves TravelChangeMap, whose TravelChanger asks for "SERVERTRAVEL
        TravelArrivalMap" in the tick the second player joins (its client has not taken its
        pawn yet); B and C join it. The sample game's script sends both along and changes the level after the server's ServerTravelPause, ignoring the
        logins that come before: both clients are welcomed to the server's TravelArrivalMap and
        play in it within ARRIVAL_SECONDS of the end of their TravelChangeMap (the server's change,
        which closes their connections to the old level).
late    Folder A serves TravelLateMap, whose game asks for "SERVERTRAVEL TravelArrivalMap" at a
        login while a player is in; B joins it, then C (greeted before the change is due, logging
        in as it comes due, joining while it is due). The sample game sends C along from its join:
        both clients play in the server's TravelArrivalMap, as in change.

No run logs a Critical line; the server's log holds no failed cast.
"""
import re
import shutil
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "IpDrv"))

import ports  # noqa: E402
import sample_game  # noqa: E402
from udp_login_test import expect_lines, finish, log_of, report, start, start_server  # noqa: E402

PLAYER_CLASS = "SampleGame.SamplePawn"
ARRIVAL_MAP = "TravelArrivalMap"
SERVED_MAPS = {"send": "TravelSendMap", "change": "TravelChangeMap", "late": "TravelLateMap"}
SERVER_FRAMES = 900
CLIENT_FRAMES = 750
HARNESS_RATE = 30.0
# A client leaves as soon as it is told and greets the server until the server has changed level
# (after its ServerTravelPause, 4 seconds in the sample game); once it has, the client needs only
# to log in and load the map. Generous, for a loaded machine: one greeting's resend and a load.
ARRIVAL_SECONDS = 10.0


def levels_by_frame(state_path):
    """[(frame, level)] of a state log, one entry a frame."""
    found = []
    for line in state_path.read_text(errors="replace").splitlines() if state_path.exists() else []:
        fields = line.split()
        if len(fields) > 2 and fields[0] == "F":
            found.append((int(fields[1]), fields[2]))
    return found


def arrival(levels, left):
    """The frames of the last one spent on level left and of the first on the arrival map after
    it; None for one that never came."""
    last_left = max((frame for frame, level in levels if level == left), default=None)
    arrived = min((frame for frame, level in levels if level == ARRIVAL_MAP and
                   (last_left is None or frame > last_left)), default=None)
    return last_left, arrived


def check_client(name, game, log, served, case, failures):
    expect_lines(log, name, [r"^DevNet: PendingLevel received: WELCOME LEVEL=%s" % served], failures)
    last_left, arrived = arrival(levels_by_frame(game / "Logs" / "state.txt"), served)
    if last_left is None or arrived is None:
        failures.append("%s was on %s up to frame %r and on %s from frame %r" %
                        (name, served, last_left, ARRIVAL_MAP, arrived))
        return
    if case != "send":
        # Welcomed by the server's new level: the player followed its server.
        expect_lines(log, name, [r"^DevNet: PendingLevel received: WELCOME LEVEL=%s" % ARRIVAL_MAP], failures)
        if (arrived - last_left) / HARNESS_RATE > ARRIVAL_SECONDS:
            failures.append("%s took %.1f seconds to arrive" % (name, (arrived - last_left) / HARNESS_RATE))


def check_server(log, case, failures):
    if "Cast of" in log:
        failures.append("the server logged a failed cast")
    joins = re.findall(r"^DevNet: Join succeeded", log, re.MULTILINE)
    if case == "send":
        if len(joins) < 2:
            failures.append("the server saw %i joins" % len(joins))
        return
    # Both players joined, then both joined again in the new level; while the change was due
    # no one logged in, and no one was refused.
    due = log.find("Level change to %s due" % ARRIVAL_MAP)
    switched = log.find("LoadMap: %s" % ARRIVAL_MAP)
    if due < 0 or switched < due:
        failures.append("the server's change was due at %i and came at %i" % (due, switched))
        return
    # C's login brings the change due and C joins while it is; in change no one logs in meanwhile.
    late_joins = len(re.findall(r"^DevNet: Join request", log[due:switched], re.MULTILINE))
    if late_joins != (1 if case == "late" else 0):
        failures.append("%i players joined while the change was due" % late_joins)
    if case == "change" and re.search(r"^DevNet: Login request", log[due:switched], re.MULTILINE):
        failures.append("a player logged in while the change was due")
    rejoined = re.findall(r"^DevNet: Join succeeded", log[switched:], re.MULTILINE)
    if len(rejoined) != 2:
        failures.append("%i players joined the new level" % len(rejoined))
    if re.search(r"FAILURE", log):
        failures.append("the server refused a login")


def joined(game, server):
    """Whether the server's log came to a player's join before the server ended."""
    return ports.port_in_log(game / "System" / "Tarvex.log", server, find=lambda text: (
        True if re.search(r"^DevNet: Join succeeded", text, re.MULTILINE) else None)) is not None


def main():
    program, fixture, case = sys.argv[1], sys.argv[2], sys.argv[3]
    served = SERVED_MAPS[case]
    failures = []
    with tempfile.TemporaryDirectory(prefix="VoServerTravel-") as folder:
        games = {name: Path(folder) / name for name in "ABC"}
        for game in games.values():
            sample_game.lay_out(game, program, fixture)
            for level in (served, ARRIVAL_MAP):
                shutil.copyfile(Path(fixture) / "Game" / "Maps" / (level + ".vxm"), game / "Maps" / (level + ".vxm"))
        state = "-HARNESSSTATE=..\\Logs\\state.txt"
        server, port = start_server(games["A"], [served, "-server", "-HARNESSFRAMES=%i" % SERVER_FRAMES, state])
        clients = []
        for name in "BC":
            if case == "late" and clients and not joined(games["A"], server):
                failures.append("client B never joined")
            clients.append(start(games[name], ["127.0.0.1:%i?Class=%s" % (port, PLAYER_CLASS),
                                               "-HARNESSFRAMES=%i" % CLIENT_FRAMES, state]))
        for process, name in zip(clients + [server], ("client B", "client C", "server")):
            finish(process, name, failures)
        logs = {name: log_of(game) for name, game in games.items()}
        for name, log in logs.items():
            for line in log.splitlines():
                if line.startswith("Critical:"):
                    failures.append("%s logged %r" % (name, line))
        check_server(logs["A"], case, failures)
        for name in "BC":
            check_client("client " + name, games[name], logs[name], served, case, failures)
        last = levels_by_frame(games["A"] / "Logs" / "state.txt")[-1:]
        if not last or last[0][0] < SERVER_FRAMES - 1:
            failures.append("the server's run ended at %r" % last)
        if failures:
            print("--- client C's log\n" + logs["C"][-5000:])
        return report(logs["A"], logs["B"], failures)


if __name__ == "__main__":
    sys.exit(main())
