#!/usr/bin/env python3
"""What the window says, read back from its pixels: the sample game on the Vulkan device (Mesa's
lavapipe) under an X server of the test's own, its text read glyph by glyph against the sample
font's own glyphs (the fixture tool's samplefont.txt, read by tests/tools/sample_font_text.py).

    window_text_test.py WAY TARVEX FIXTURE

WAY is one of:
- stats: SampleRoom under the harness, shot at frame 10: plainly; with a start-up file of
  "STAT GLOBAL" and "STAT FPS", where the stat page's area changes and its white lines read
  "GLOBAL:", the frame line of the global page and the frame-time line of the fps page (neither
  shows in the plain shot), the page's first line rows clear of the key line; and with
  "BRIGHTNESS", whose reply to the player (the log's "Brightness level n/10") reads among the
  console's message lines;
- console: SampleRoom in a window, commands typed on its console's line (xdotool's keys): after
  "stat global" and "stat fps", "stat none" leaves no page's line in the window; a bare "stat"
  lists the pages among the console's message lines; after "stat fps", the replies to two wrong
  pages wrap and read whole there, one after the other, above the frame-time line;
- connect: a client of 127.0.0.1 at a port nobody answers, in a window: while it connects the
  window reads the pending level's connecting lines ("ConnectingText" and the "ConnectingURL"
  line with host and port, from Engine.int, naming no map: only the server's welcome says which
  it serves); once the log says the connection failed, the window reads "ConnectionFailed", the
  failure's reason from that log line, which says why (what was not heard from where, for how
  long), and "RetryConnect" with the host and port;
- cancel: the same client, given F10 (xdotool's key in its window) while it connects: the window
  reads "CancelledConnect", and no failure follows;
- lost: a client that joined a dedicated server of SampleRoom on 127.0.0.1, showing the net page,
  whose server is then stopped: the window reads "ConnectionFailed", that the server closed the
  connection and "RejoinLost" with the server's host and port, still 10 s later, on a picture
  of its own (the entry level's lit room; none of the room's last frame or the net page is
  left), and the terminal gives the reason too; a turn key turns the view and takes the lines
  away; the console's line still takes a command ("brightness", whose reply reads among the
  console's message lines), and "open 127.0.0.1:<port>" without a cheat word joins a new server;
- silent: the same client, its server stopped by SIGSTOP: the window reads that nothing was
  heard from the server for a number of seconds before the time-out, and then the time-out's
  failure;
- net: a client that joined a dedicated server of SampleRoom on 127.0.0.1, given "stat net" on
  its console's line (xdotool's keys in its window): the window reads the net page's title and
  its ping and channel lines; the page's table gains rows in the log, not on the terminal.
A missing part of the set-up fails the test, named by the Debian package that brings it.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tools"))
sys.path.insert(0, str(Path(__file__).resolve().parent))

import sample_font_text  # noqa: E402
import sample_game  # noqa: E402
from demo_test import DRAWING_TOOLS, PICTURE_MODULES, XServer, missing_parts, wait_for  # noqa: E402
import ports  # noqa: E402

LAVAPIPE = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"
SCREEN = "-screen 0 1280x1024x24"
ROOM = ["SampleRoom", "-HARNESS", "-HARNESSFRAMES=12", "-HARNESSSHOTS=..\\Tests\\roomshots.txt"]
START_FILES = {"stats": b"STAT GLOBAL\r\nSTAT FPS\r\n", "reply": b"BRIGHTNESS\r\n"}
# Empty pixel rows at the least between the key line and the stat page's first line.
MIN_ROWS_APART = 3
# The global page's rows (it starts at pen Y 16) and how many of their pixels must change.
STAT_ROWS = slice(16, 56)
MIN_CHANGED = 1000
GLOBAL_FRAME = re.compile(r"^FRAME=\d+\.\d: GAME=\d+\.\d CLI=")
# The renderer draws the frame-time line this many rows above the view's bottom.
FPS_LINE_RISE = 10
FPS_LINE = re.compile(r"^FRAME=\d{3}\.\d MSEC RENDER=\d{3}\.\d MSEC NODES=\d{3} POLYS=\d{3}$")
START_SECONDS = 120
# The client's server connection times out after the ini's 30 seconds of waiting.
FAIL_SECONDS = 90
# A client hears its server's close at once; the ini's 15 seconds of time-out when it does not.
LOST_SECONDS = 30
NET_TITLE = "NET (IN/OUT):"
# Pixels of the room's last frame that the entry level's picture may still show by chance.
MAX_LEFT_OF_ROOM = 100
# The entry level is lit: most of its view shows its walls and floor (the view is 640 x 480).
MIN_ENTRY_LIT = 200000
# How long the lost connection's lines must stay with no key pressed.
LOST_LINES_SECONDS = 10
# A turn key held this long turns the view well past a wall's edge.
TURN_SECONDS = 1.0
# Pixels that a turn changes at the least.
MIN_TURNED = 20000
# The client says nothing was heard after this many seconds of silence, before the time-out.
SILENCE_NOTICE_SECONDS = 3


def environment(display=None):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    # Mesa's LLVM keeps a block to the end: leaks are not looked for here.
    env.update(VK_ICD_FILENAMES=LAVAPIPE, VK_DRIVER_FILES=LAVAPIPE, ASAN_OPTIONS="detect_leaks=0")
    if display:
        env["DISPLAY"] = display
    return env


def pixels(path):
    import numpy as np
    from PIL import Image
    with Image.open(path) as image:
        return np.asarray(image.convert("RGB"), dtype=np.int32)


def white(image):
    return image.min(axis=2) > 200


def yellow(image):
    """The HUD's colour, which the room shows nowhere."""
    return (image[:, :, 0] > 200) & (image[:, :, 1] > 200) & (image[:, :, 2] < 80)


def log_of(system):
    path = system / "Tarvex.log"
    return path.read_bytes().decode("cp1252") if path.exists() else ""


def shot(system, name, failures):
    """SampleRoom's first camera shot, with the start-up file of that name when there is one."""
    folder = system.parent / "Shots" / name
    folder.mkdir(parents=True)
    arguments = ROOM + ["-HARNESSSHOTDIR=..\\Shots\\" + name]
    if name in START_FILES:
        (system.parent / "Tests" / (name + ".txt")).write_bytes(START_FILES[name])
        arguments.append("EXEC=..\\Tests\\%s.txt" % name)
    run = subprocess.run(["xvfb-run", "-a", "-s", SCREEN, str(system / "Tarvex")] + arguments, cwd=system,
                         env=environment(), capture_output=True, timeout=240)
    picture = folder / "Room.bmp"
    if run.returncode != 0 or not picture.exists():
        failures.append("%s: exit code %d, no shot:\n%s" % (name, run.returncode, log_of(system)[-3000:]))
        return None
    return pixels(picture)


def check_stats(system, font, failures):
    plain, stats, reply = (shot(system, name, failures) for name in ("plain", "stats", "reply"))
    if plain is None or stats is None or reply is None:
        return
    check_stat_placement(stats, failures)
    changed = (abs(plain - stats).max(axis=2) > 40)
    if int(changed[STAT_ROWS].sum()) < MIN_CHANGED:
        failures.append("the stat page's area changed in %d pixels" % int(changed[STAT_ROWS].sum()))
    lines = font.read_lines(white(stats) & changed)
    for name, wanted in (("the global page's title", re.compile(r"^GLOBAL:$")),
                         ("the global page's frame line", GLOBAL_FRAME), ("the fps page's line", FPS_LINE)):
        if not any(wanted.match(line) for line in lines):
            failures.append("the window shows no %s: it reads %r" % (name, lines))
    plain_lines = font.read_lines(white(plain))
    if any(GLOBAL_FRAME.match(line) or FPS_LINE.match(line) for line in plain_lines):
        failures.append("the plain shot shows stat lines: %r" % plain_lines)
    said = re.search(r"^\S+: (Brightness level \d+/10)\r?$", log_of(system), re.MULTILINE)
    shown = font.read_lines(yellow(reply))
    if not said or said.group(1).upper() not in shown:
        failures.append("the console's lines do not show the reply %r: the window reads %r" % (
            said and said.group(1), shown))


def check_stat_placement(stats, failures):
    """The stat page's first line is drawn clear of the key line above it."""
    import numpy as np
    key_rows = np.flatnonzero(yellow(stats)[:STAT_ROWS.start + 8].any(axis=1))
    page_rows = np.flatnonzero(white(stats)[STAT_ROWS].any(axis=1)) + STAT_ROWS.start
    if not len(key_rows) or not len(page_rows):
        failures.append("the stats shot shows no key line (rows %r) or no page (rows %r)" % (key_rows, page_rows))
    elif page_rows[0] - key_rows[-1] - 1 < MIN_ROWS_APART:
        failures.append("the stat page's first line (row %d) touches the key line (its last row %d)" % (
            page_rows[0], key_rows[-1]))


def replies(system, pattern):
    """The replies to the player that the log holds, each once, in order."""
    found = re.findall(r"^\S+: (%s)\r?$" % pattern, log_of(system), re.MULTILINE)
    return list(dict.fromkeys(found))


def check_console(system, font, failures):
    """STAT NONE turns every page off; a bare STAT lists the pages; replies that wrap read whole,
    one after the other, above the frame-time line."""
    with XServer() as screen:
        room = subprocess.Popen([str(system / "Tarvex"), "SampleRoom"], cwd=system, env=environment(screen.display),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not wait_for(lambda: "Init: Vulkan: swapchain " in log_of(system), START_SECONDS) or \
                    not focus(screen.display):
                failures.append("SampleRoom shows no window:\n" + log_of(system)[-3000:])
                return
            for command in ("stat global", "stat fps", "stat none"):
                type_command(screen.display, command)
            lines = font.read_lines(white(grab(screen.display, system.parent / "none.png")))
            if any(GLOBAL_FRAME.match(line) or FPS_LINE.match(line) or line == "GLOBAL:" for line in lines):
                failures.append("after stat none the window still shows stat lines: %r" % lines)
            type_command(screen.display, "stat")
            listing = replies(system, r"STAT pages:[^\r\n]*")
            shown = " ".join(font_lines(font, screen, system, "list.png"))
            if not listing or listing[-1].upper() not in shown:
                failures.append("a bare stat's list %r is not in the window, which reads %r" % (listing, shown))
            for command in ("stat fps", "stat bogus", "stat wrong"):
                type_command(screen.display, command)
            check_wrapped(system, font, grab(screen.display, system.parent / "wrapped.png"), failures)
        finally:
            stop(room)


def check_wrapped(system, font, picture, failures):
    """The two wrong pages' replies read whole, in order, above the frame-time line."""
    import numpy as np
    wrong = replies(system, r"STAT (?:bogus|wrong): [^\r\n]*")
    shown = " ".join(font.read_lines(yellow(picture)))
    if len(wrong) != 2 or " ".join(wrong).upper() not in shown:
        failures.append("the wrapped replies %r do not read whole in the window, which reads %r" % (wrong, shown))
    if not any(FPS_LINE.match(line) for line in font.read_lines(white(picture))):
        failures.append("the frame-time line does not read: the window reads %r" % font.read_lines(white(picture)))
    # The frame-time line's top is FPS_LINE_RISE rows above the view's bottom, the last row the
    # window draws (the screen around it stays black).
    view_rows = np.flatnonzero(picture.max(axis=2).any(axis=1))
    reply_rows = np.flatnonzero(yellow(picture)[picture.shape[0] // 2:].any(axis=1)) + picture.shape[0] // 2
    frame_top = view_rows[-1] + 1 - FPS_LINE_RISE
    if not len(reply_rows) or reply_rows[-1] >= frame_top:
        failures.append("the replies (to row %r) do not stay above the frame-time line (from row %d)" % (
            reply_rows[-1:], frame_top))


def localised(system, key):
    """A text of the sample game's Engine.int."""
    text = (system / "Engine.int").read_bytes().decode("cp1252")
    return re.search(r"^%s=(.*?)\r?$" % key, text, re.MULTILINE).group(1)


def grab(display, path):
    subprocess.run(["import", "-window", "root", str(path)], env=dict(os.environ, DISPLAY=display), check=True,
                   capture_output=True, timeout=60)
    return pixels(path)


FAILED_LINE = re.compile(r"^Log: Pending connection to .* failed: (.*?)\r?$", re.MULTILINE)


def start_connecting(system, font, screen, port, failures):
    """A client of 127.0.0.1 at the port in a window; None when it drew no frame, else once its
    connecting lines had time to show, with the lines the window reads then."""
    client = subprocess.Popen([str(system / "Tarvex"), "127.0.0.1:%d" % port], cwd=system,
                              env=environment(screen.display), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait_for(lambda: "Init: Vulkan: swapchain " in log_of(system), START_SECONDS):
        failures.append("the client drew no frame:\n" + log_of(system)[-3000:])
        stop(client)
        return None, []
    time.sleep(2.0)
    connecting = [localised(system, "ConnectingText").upper(),
                  (localised(system, "ConnectingURL") % ("127.0.0.1:%d" % port, "")).upper()]
    lines = font_lines(font, screen, system, "connecting.png")
    for line in connecting:
        if line not in lines:
            failures.append("while connecting the window does not read %r: it reads %r" % (line, lines))
    return client, lines


def font_lines(font, screen, system, name):
    """The yellow lines of a grab of the screen, saved under the name beside the game."""
    return font.read_lines(yellow(grab(screen.display, system.parent / name)))


def check_connect(system, font, failures):
    # The port is held by a socket that never answers: nothing else can take it meanwhile.
    with ports.HeldPort() as silent, XServer() as screen:
        port = silent.port
        client, _ = start_connecting(system, font, screen, port, failures)
        if not client:
            return
        try:
            if not wait_for(lambda: FAILED_LINE.search(log_of(system)), FAIL_SECONDS):
                failures.append("the connection did not fail:\n" + log_of(system)[-3000:])
                return
            reason = FAILED_LINE.search(log_of(system)).group(1).upper()
            lines = font_lines(font, screen, system, "failed.png")
            heading = localised(system, "ConnectionFailed").upper()
            retry = (localised(system, "RetryConnect") % ("127.0.0.1:%d" % port)).upper()
            if heading not in lines or reason not in lines or retry not in lines:
                failures.append("after the failure the window does not read %r, %r and %r: it reads %r" % (
                    heading, reason, retry, lines))
            if not re.fullmatch(r"NOTHING HEARD FROM 127\.0\.0\.1:%d FOR \d+ SECONDS" % port, reason):
                failures.append("the failure's reason %r does not say what was not heard for how long" % reason)
        finally:
            stop(client)


def focus(display):
    """The program's window, given the keyboard's focus; False when it has none."""
    windows = xdotool(display, "search", "--sync", "--onlyvisible", "--name", "Tarvex").stdout.split()
    if windows:
        xdotool(display, "windowfocus", "--sync", windows[0])
        time.sleep(1.0)
    return bool(windows)


def check_cancel(system, font, failures):
    with ports.HeldPort() as silent, XServer() as screen:
        client, _ = start_connecting(system, font, screen, silent.port, failures)
        if not client:
            return
        try:
            if not focus(screen.display):
                failures.append("the client shows no window")
                return
            xdotool(screen.display, "key", "F10")
            time.sleep(1.0)
            cancelled = localised(system, "CancelledConnect").upper()
            lines = font_lines(font, screen, system, "cancelled.png")
            if cancelled not in lines:
                failures.append("after F10 the window does not read %r: it reads %r" % (cancelled, lines))
            if FAILED_LINE.search(log_of(system)):
                failures.append("the cancelled connection failed after all:\n" + log_of(system)[-3000:])
        finally:
            stop(client)


def coloured(image):
    """Pixels of the room's surfaces: neither dark nor the text's white or yellow."""
    return (image.max(axis=2) > 40) & ~yellow(image) & ~white(image)


def type_command(display, command):
    xdotool(display, "key", "Tab")
    time.sleep(0.5)
    xdotool(display, "type", "--delay", "60", command)
    xdotool(display, "key", "Return")
    time.sleep(2.0)


def check_lost(system, font, failures):
    def after_join(screen, server, server_system, port):
        type_command(screen.display, "stat net")
        joined = grab(screen.display, system.parent / "joined.png")
        stop(server)
        closed = "THE SERVER CLOSED THE CONNECTION"
        if not wait_for(lambda: closed in font_lines(font, screen, system, "lost.png"), LOST_SECONDS):
            failures.append("after its server stopped the window does not read %r: it reads %r" % (
                closed, font_lines(font, screen, system, "lost.png")))
            return
        time.sleep(LOST_LINES_SECONDS)
        picture = grab(screen.display, system.parent / "lost.png")
        lines = font.read_lines(yellow(picture))
        for wanted in (localised(system, "ConnectionFailed").upper(), closed,
                       (localised(system, "RejoinLost") % ("127.0.0.1:%d" % port)).upper()):
            if wanted not in lines:
                failures.append("%d s after its server stopped the window does not read %r: it reads %r" % (
                    LOST_LINES_SECONDS, wanted, lines))
        check_entry_picture(picture, joined, failures)
        if NET_TITLE in font.read_lines(white(picture)):
            failures.append("the net page of the lost connection is still in the window")
        said = (system.parent / "client-stdout.txt").read_text(errors="replace")
        if "Back to the entry level: The server closed the connection" not in said:
            failures.append("the terminal does not say why the client went back to the entry level:\n" + said[-3000:])
        check_turn(screen, system, font, picture, failures)
        type_command(screen.display, "brightness")
        said = re.findall(r"^\S+: (Brightness level \d+/10)\r?$", log_of(system), re.MULTILINE)
        lines = font_lines(font, screen, system, "reply.png")
        if not said or said[-1].upper() not in lines:
            failures.append("the console does not answer after the failure: the log says %r, the window reads %r" % (
                said, lines))
        check_open(screen, system, server_system, failures)
    joined_client(system, failures, after_join)


def check_entry_picture(picture, joined, failures):
    """The entry level's lit room, with nothing left of the joined room's last frame."""
    lit = int(coloured(picture).sum())
    if lit < MIN_ENTRY_LIT:
        failures.append("the entry level shows %d lit pixels, not %d: its room is dark" % (lit, MIN_ENTRY_LIT))
    left = int(((picture == joined).all(axis=2) & coloured(joined)).sum())
    if left > MAX_LEFT_OF_ROOM:
        failures.append("the room's last frame is still in the window: %d of its %d pixels" % (
            left, int(coloured(joined).sum())))


def check_turn(screen, system, font, before, failures):
    """A turn key held turns the entry level's view, and the player's act takes the failure's
    lines away."""
    xdotool(screen.display, "keydown", "Right")
    time.sleep(TURN_SECONDS)
    xdotool(screen.display, "keyup", "Right")
    time.sleep(1.0)
    turned = grab(screen.display, system.parent / "turned.png")
    changed = int((abs(turned - before).max(axis=2) > 40).sum())
    if changed < MIN_TURNED:
        failures.append("a turn key changed %d pixels of the entry level's view, not %d" % (changed, MIN_TURNED))
    lines = font.read_lines(yellow(turned))
    if "THE SERVER CLOSED THE CONNECTION" in lines:
        failures.append("the failure's lines stay after a key: the window reads %r" % lines)


def check_open(screen, system, server_system, failures):
    """"open HOST:PORT" on the console, without a cheat word, joins a new server there."""
    server = start_server(server_system)
    try:
        port = listening_port(server_system, server, "second server", failures)
        if port is None:
            return
        type_command(screen.display, "open 127.0.0.1:%d" % port)
        listening = "DevNet: TcpNetDriver on port %d" % port
        if not wait_for(lambda: "DevNet: Join succeeded: " in log_of(server_system).partition(listening)[2],
                        START_SECONDS):
            failures.append("open 127.0.0.1:%d did not join:\n%s" % (port, log_of(system)[-3000:]))
    finally:
        stop(server)


def check_silent(system, font, failures):
    def after_join(screen, server, server_system, port):
        server.send_signal(signal.SIGSTOP)
        try:
            notice = re.compile(r"^NOTHING HEARD FROM 127\.0\.0\.1:%d FOR (\d+) S$" % port)
            seen = []

            def noticed():
                seen[:] = [line for line in font_lines(font, screen, system, "silent.png") if notice.match(line)]
                return bool(seen)
            if not wait_for(noticed, LOST_SECONDS):
                failures.append("the silent server's client does not say it waits: the window reads %r\n%s" % (
                    font_lines(font, screen, system, "silent.png"), log_of(system)[-3000:]))
            elif int(notice.match(seen[0]).group(1)) < SILENCE_NOTICE_SECONDS:
                failures.append("the client says %r before %d s of silence" % (seen[0], SILENCE_NOTICE_SECONDS))
            timed_out = re.compile(r"^NOTHING HEARD FROM 127\.0\.0\.1:%d FOR \d+ SECONDS$" % port)
            if not wait_for(lambda: any(timed_out.match(line) for line in font_lines(font, screen, system, "out.png")),
                            LOST_SECONDS):
                failures.append("the time-out's failure does not show: the window reads %r\n%s" % (
                    font_lines(font, screen, system, "out.png"), log_of(system)[-3000:]))
        finally:
            server.send_signal(signal.SIGCONT)
    joined_client(system, failures, after_join)


def xdotool(display, *arguments):
    return subprocess.run(["xdotool"] + list(arguments), env=dict(os.environ, DISPLAY=display), capture_output=True,
                          text=True, timeout=60)


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def check_net(system, font, failures):
    def after_join(screen, server, server_system, port):
        type_command(screen.display, "stat net")
        lines = font.read_lines(white(grab(screen.display, system.parent / "net.png")))
        for name, wanted in (("title", "^%s$" % re.escape(NET_TITLE)), ("ping line", r"^-?\d+ +PING$"),
                             ("channel line", r"^\d+ +CHANNELS$")):
            if not any(re.match(wanted, line) for line in lines):
                failures.append("the net page shows no %s: the window reads %r" % (name, lines))
        check_net_table(system, failures)
    joined_client(system, failures, after_join)


def start_server(server_system):
    """A dedicated server of SampleRoom on a port of the system's choice, headless. An earlier
    server's log in that folder goes first, so that the port read from it is this server's."""
    (server_system / "Tarvex.log").unlink(missing_ok=True)
    server_env = {k: v for k, v in environment().items() if k != "DISPLAY"}
    server_env["SDL_VIDEO_DRIVER"] = "dummy"
    return subprocess.Popen([str(server_system / "Tarvex"), "SampleRoom", "-server", ports.ANY_PORT],
                            cwd=server_system, env=server_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def listening_port(server_system, server, name, failures):
    """The port the server of that folder came to listen on; None, and a failure, when it did not."""
    port = ports.port_in_log(server_system / "Tarvex.log", server, START_SECONDS)
    if port is None:
        failures.append("the %s did not listen:\n%s" % (name, log_of(server_system)[-3000:]))
    return port


def joined_client(system, failures, after_join):
    """A dedicated server of SampleRoom and a client that joins it in a window with the keyboard's
    focus; after_join(screen, server, server_system, port) then plays the client."""
    server_system = Path(shutil.copytree(system.parent, system.parent.parent / "Server")) / "System"
    server = start_server(server_system)
    try:
        port = listening_port(server_system, server, "server", failures)
        if port is None:
            return
        with XServer() as screen:
            terminal = open(system.parent / "client-stdout.txt", "wb")
            client = subprocess.Popen([str(system / "Tarvex"), "127.0.0.1:%d" % port], cwd=system,
                                      env=environment(screen.display), stdout=terminal, stderr=subprocess.DEVNULL)
            try:
                joined = wait_for(lambda: "DevNet: Join succeeded: " in log_of(server_system) and
                                  "Bringing Level SampleRoom.MyLevel up for play" in log_of(system), START_SECONDS)
                if not joined or not focus(screen.display):
                    failures.append("the client did not join:\n%s" % log_of(system)[-3000:])
                    return
                after_join(screen, server, server_system, port)
            finally:
                stop(client)
                terminal.close()
    finally:
        stop(server)


def check_net_table(system, failures):
    """The page's table gains a row in the log each second, for whoever reads it later; the
    terminal, which the player watches, stays free of it."""
    header = "Ping  Ch Loss IRate ORate IBnch OBnch  IPkt  OPkt ILoss OLoss"
    row = re.compile(r"^Log: +-?\d+ +\d+ +-?\d+% ", re.MULTILINE)
    if not wait_for(lambda: len(row.findall(log_of(system))) >= 2, START_SECONDS):
        failures.append("the log has no rows of the net table:\n" + log_of(system)[-3000:])
    said = (system.parent / "client-stdout.txt").read_text(errors="replace")
    if header in said or row.search(said):
        failures.append("the terminal shows the net table:\n" + said[-3000:])


WAYS = {"stats": check_stats, "console": check_console, "connect": check_connect, "cancel": check_cancel, "lost": check_lost,
        "silent": check_silent, "net": check_net}


def main():
    way, program, fixture = sys.argv[1], sys.argv[2], sys.argv[3]
    failures = missing_parts(DRAWING_TOOLS + (("import", "imagemagick"), ("xdotool", "xdotool")),
                             PICTURE_MODULES + (("numpy", "python3-numpy"),))
    if not failures:
        font = sample_font_text.Font(Path(fixture) / "Game" / "Tests" / "samplefont.txt")
        with tempfile.TemporaryDirectory(prefix="VoWindowText-") as folder:
            system = sample_game.lay_out(Path(folder) / "Game", program, fixture, on_vulkan=True)
            WAYS[way](system, font, failures)
    for failure in failures:
        print("FAILED  " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
