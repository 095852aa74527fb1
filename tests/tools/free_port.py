"""A port for a test's server to listen on.

A port found by binding to port 0 comes from the range the kernel hands out to every socket
bound to port 0, so another test's client socket could be given it before the server binds
it, and the server then failed with the port in use. This one is free when chosen and lies
below that range.
"""
import random
import socket

LOWEST = 10000


def free_port(kind=socket.SOCK_DGRAM):
    with open("/proc/sys/net/ipv4/ip_local_port_range") as ports:
        handed_out_from = int(ports.read().split()[0])
    low = LOWEST if handed_out_from > LOWEST + 1000 else 1024
    for _ in range(200):
        port = random.randrange(low, handed_out_from)
        with socket.socket(socket.AF_INET, kind) as probe:
            try:
                probe.bind(("0.0.0.0", port))
            except OSError:
                continue
            return port
    raise RuntimeError("no free port below %d" % handed_out_from)
