"""Ports for tests, taken without a race.

A port that a test finds free and lets go of can be taken by any socket before the server it was
meant for binds it: a test beside it under `ctest -j` binding port 0 may be handed it. So no port
is ever let go of between finding and using it:

- a server process binds the port of the system's choice itself (`-PORT=0`, or port 0 in a
  commandlet's ini) and the test reads the port it got from the line it prints
  (`listening_port`, `bound_port`);
- a port that must be seen as taken is held by a socket of the test's own for as long as it is
  needed (`HeldPort`).
"""
import re
import socket
import time

# The command-line option of a server that lets the system choose its port.
ANY_PORT = "-PORT=0"

_LISTENING = re.compile(r"TcpNetDriver on port (\d+)")
_BOUND = re.compile(r"(UDP|TCP) socket bound at port (\d+)")


def listening_port(text):
    """The port a game server's "TcpNetDriver on port N" line in text names; None before it."""
    found = _LISTENING.search(text)
    return int(found.group(1)) if found else None


def bound_port(text, kind="UDP"):
    """The port a server commandlet's "UDP socket bound at port N" (or TCP) line names; None before it."""
    for found in _BOUND.finditer(text):
        if found.group(1) == kind:
            return int(found.group(2))
    return None


def port_in_log(log, process, seconds=120, find=listening_port):
    """The port that find reads in the log file (a path) once the server wrote it; None when the
    server process ended or the time ran out first."""
    end = time.time() + seconds
    while time.time() < end:
        text = log.read_text(errors="replace") if log.exists() else ""
        if find(text) is not None:
            return find(text)
        if process.poll() is not None:
            return None
        time.sleep(0.05)
    return None


class HeldPort:
    """A port of the system's choice, held (without address reuse, on every address) by a socket
    of the test's own until it is closed, so that nothing else can bind it meanwhile."""

    def __init__(self, kind=socket.SOCK_DGRAM):
        self.socket = socket.socket(socket.AF_INET, kind)
        self.socket.bind(("0.0.0.0", 0))
        if kind == socket.SOCK_STREAM:
            self.socket.listen(1)
        self.port = self.socket.getsockname()[1]

    def close(self):
        self.socket.close()

    def __enter__(self):
        return self

    def __exit__(self, *unused):
        self.close()
