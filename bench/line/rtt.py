"""The round trip of the line, as a TCP connect sees it: connect() returns once the SYN-ACK came
back, one round trip after the SYN left.

    rtt.py listen ADDRESS PORT N   accepts N connections (30 s at most), closing each
    rtt.py probe ADDRESS PORT N    makes N connections one after the other and prints the median
                                   connect time, with the fastest and the slowest
"""
import socket
import statistics
import sys
import time

BOUND = 30.0


def listen(address, port, count):
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((address, port))
    server.listen(64)
    deadline = time.monotonic() + BOUND
    for _ in range(count):
        server.settimeout(max(0.1, deadline - time.monotonic()))
        try:
            connection, _ = server.accept()
        except socket.timeout:
            sys.exit("rtt.py: the probe did not connect in time")
        connection.close()


def connect_time(address, port):
    """The connect time in ms; None when nothing listens yet."""
    start = time.monotonic()
    try:
        connection = socket.create_connection((address, port), timeout=5)
    except ConnectionRefusedError:
        return None
    elapsed = (time.monotonic() - start) * 1000
    connection.close()
    return elapsed


def probe(address, port, count):
    times = []
    deadline = time.monotonic() + BOUND
    while len(times) < count:
        elapsed = connect_time(address, port)
        if elapsed is not None:
            times.append(elapsed)
        elif time.monotonic() > deadline:
            sys.exit("rtt.py: nothing listened in time")
        else:
            time.sleep(0.05)
    print(f"rtt: {statistics.median(times):.2f} ms median of {count} TCP connects"
          f" ({min(times):.2f} to {max(times):.2f} ms)")


if __name__ == "__main__":
    if len(sys.argv) != 5 or sys.argv[1] not in ("listen", "probe"):
        sys.exit(__doc__)
    (listen if sys.argv[1] == "listen" else probe)(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
