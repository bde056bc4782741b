#!/usr/bin/env python3
"""A SOCKS proxy for tests that records where names were resolved.

Usage: socks_proxy.py RECORD

Listens on an ephemeral port of 127.0.0.1 and writes that port to standard output. Takes
SOCKS 4, 4a and 5 (without authentication) requests to connect; for each one appends a line
"VERSION name HOST" (the client left the name to the proxy) or "VERSION address ADDRESS" (the
client resolved it) to RECORD. It then answers the HTTP request sent through the tunnel
itself, with a page whose product name is "through SOCKS", and closes the connection. Runs
until it is ended by a signal.
"""

import ipaddress
import socket
import sys
import threading

PAGE = b'<META NAME="zuProduct" CONTENT="through SOCKS">\n'
RESPONSE = b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n%s" % (len(PAGE), PAGE)


def receive(connection, count):
    data = b""
    while len(data) < count:
        part = connection.recv(count - len(data))
        if not part:
            raise EOFError
        data += part
    return data


def receive_until_zero(connection):
    data = b""
    while not data.endswith(b"\0"):
        data += receive(connection, 1)
    return data[:-1]


def socks4_target(connection):
    """The target of a SOCKS 4 or 4a request, the version byte read; the reply sent."""
    header = receive(connection, 7)
    receive_until_zero(connection)  # the user id
    address = header[3:7]
    # 0.0.0.x with x not 0: SOCKS 4a, the name follows.
    if address[:3] == b"\0\0\0" and address[3] != 0:
        target = ("socks4a", "name", receive_until_zero(connection).decode())
    else:
        target = ("socks4", "address", str(ipaddress.IPv4Address(address)))
    connection.sendall(b"\0\x5a" + bytes(6))
    return target


def socks5_target(connection):
    """The target of a SOCKS 5 request, the version byte read; the replies sent."""
    methods = receive(connection, receive(connection, 1)[0])
    if 0 not in methods:
        connection.sendall(b"\x05\xff")
        raise EOFError
    connection.sendall(b"\x05\x00")
    _version, _command, _reserved, kind = receive(connection, 4)
    if kind == 1:
        target = ("socks5", "address", str(ipaddress.IPv4Address(receive(connection, 4))))
    elif kind == 4:
        target = ("socks5", "address", str(ipaddress.IPv6Address(receive(connection, 16))))
    else:
        target = ("socks5", "name", receive(connection, receive(connection, 1)[0]).decode())
    receive(connection, 2)  # the port
    connection.sendall(b"\x05\x00\x00\x01" + bytes(6))
    return target


def serve(connection, record, lock):
    with connection:
        try:
            version = receive(connection, 1)[0]
            target = socks5_target(connection) if version == 5 else socks4_target(connection)
            with lock, open(record, "a") as out:
                out.write(" ".join(target) + "\n")
            request = b""
            while b"\r\n\r\n" not in request:
                request += receive(connection, 1)
            connection.sendall(RESPONSE)
        except (EOFError, OSError, ValueError):
            pass


def main():
    record = sys.argv[1]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    open(record, "w").close()
    print(listener.getsockname()[1], flush=True)
    lock = threading.Lock()
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, record, lock), daemon=True).start()


if __name__ == "__main__":
    main()
