#!/usr/bin/env python3
"""The peers of the link tests, on 127.0.0.1 only.

    link_peer.py MODE [ARG...]

The first line printed is "PORT n", the peer's own port, once it is ready; what it saw follows,
one line each, and it ends by itself: every wait has a time-out of a few seconds.

  tcp-lines N       accepts one connection, reads until N lines (CR LF) came, prints each as
                    "LINE text", sends "ok N lines" and closes
  tcp-read          accepts one connection and reads to its end: "READ count hex"
  tcp-send HEX [S]  accepts one connection, sends the bytes, waits S seconds (0) and closes
  udp-echo N        answers N datagrams, each with "echo:" and its bytes, printing "FROM port hex"
  udp-send PORT HEX...  sends each datagram to PORT at once, one after the other
  udp-receive N     prints "DATAGRAM hex" for each of N datagrams it receives
"""

import socket
import sys
import time

TIMEOUT = 5.0


def say(line):
    print(line, flush=True)


def listening():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    server.settimeout(TIMEOUT)
    say("PORT %d" % server.getsockname()[1])
    connection, _ = server.accept()
    connection.settimeout(TIMEOUT)
    server.close()
    return connection


def datagrams():
    peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    peer.bind(("127.0.0.1", 0))
    peer.settimeout(TIMEOUT)
    say("PORT %d" % peer.getsockname()[1])
    return peer


def tcp_lines(count):
    connection = listening()
    received = b""
    while received.count(b"\r\n") < count:
        chunk = connection.recv(4096)
        if not chunk:
            break
        received += chunk
    for line in received.split(b"\r\n")[:count]:
        say("LINE " + line.decode("latin-1"))
    connection.sendall(b"ok %d lines" % count)
    connection.close()


def tcp_read():
    connection = listening()
    received = b""
    while True:
        chunk = connection.recv(4096)
        if not chunk:
            break
        received += chunk
    say("READ %d %s" % (len(received), received.hex()))
    connection.close()


def tcp_send(data, delay):
    connection = listening()
    connection.sendall(data)
    time.sleep(delay)
    connection.close()


def udp_echo(count):
    peer = datagrams()
    for _ in range(count):
        data, sender = peer.recvfrom(65536)
        say("FROM %d %s" % (sender[1], data.hex()))
        peer.sendto(b"echo:" + data, sender)


def udp_send(port, payloads):
    peer = datagrams()
    for payload in payloads:
        peer.sendto(payload, ("127.0.0.1", port))


def udp_receive(count):
    peer = datagrams()
    for _ in range(count):
        data, _ = peer.recvfrom(65536)
        say("DATAGRAM %s" % data.hex())


def main(argv):
    mode, args = argv[1], argv[2:]
    try:
        if mode == "tcp-lines":
            tcp_lines(int(args[0]))
        elif mode == "tcp-read":
            tcp_read()
        elif mode == "tcp-send":
            tcp_send(bytes.fromhex(args[0]), float(args[1]) if len(args) > 1 else 0.0)
        elif mode == "udp-echo":
            udp_echo(int(args[0]))
        elif mode == "udp-send":
            udp_send(int(args[0]), [bytes.fromhex(a) for a in args[1:]])
        elif mode == "udp-receive":
            udp_receive(int(args[0]))
        else:
            say("UNKNOWN " + mode)
            return 2
    except socket.timeout:
        say("TIMEOUT")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
