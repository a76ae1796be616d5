"""The meter at the service's end of the line: it reads, beside the traffic and without touching
it, every packet to and from the service's port on the service's tap, and tells the exchanges
from the TCP and the HTTP it carries.

    meter.py --events FILE [--device tap0] [--port 8080]

Writes a line per event to FILE as it happens, each headed by the time of CLOCK_MONOTONIC
(which every process of the machine shares), as the service's end sees it:

    T connect C                    a client's SYN opened connection C
    T request C FUNCTION [NAME=VALUE...]   a whole request head came on C
    T answer C STATUS BYTES        the whole answer to C's oldest open request went out
    T close C                      C ended (a FIN each way, or a reset)
    T dropped N                    at SIGTERM: packets the system could not hand to the meter

Prints "ready" once it reads. SIGTERM stops it.
"""
import argparse
import signal
import socket
import struct
import sys
import time
import urllib.parse

ETH_P_ALL = 0x0003
SOL_PACKET = 263
PACKET_STATISTICS = 6
HEAD_END = b"\r\n\r\n"
FIN, SYN, RST, ACK = 0x01, 0x02, 0x04, 0x10


class Events:
    def __init__(self, path):
        self.file = open(path, "w", buffering=1)

    def write(self, when, *words):
        self.file.write(f"{when:.6f} " + " ".join(str(w) for w in words) + "\n")


def request_words(head):
    """FUNCTION and its parameters from a request head (a proxy's absolute address or a path)."""
    parts = head.split(b"\r\n", 1)[0].decode("latin-1").split(" ")
    target = urllib.parse.urlsplit(parts[1] if len(parts) > 1 else "")
    function = target.path.rstrip("/").rsplit("/", 1)[-1] or "-"
    params = [f"{k}={'***' if k == 'pass' else v}"
              for k, v in urllib.parse.parse_qsl(target.query, keep_blank_values=True)]
    return [function, *params]


class Stream:
    """One direction of a connection: its bytes in order, each once, whatever was sent again."""

    def __init__(self):
        self.next = None
        self.buffer = b""

    def take(self, seq, payload, syn):
        if syn:
            self.next = (seq + 1) & 0xFFFFFFFF
            return
        if not payload:
            return
        if self.next is None:
            self.next = seq
        skip = (self.next - seq) & 0xFFFFFFFF
        if skip >= 1 << 31:  # ahead of what came: a gap, which this line does not make
            skip = 0
        if skip >= len(payload):
            return
        self.buffer += payload[skip:]
        self.next = (seq + len(payload)) & 0xFFFFFFFF


class Connection:
    def __init__(self, number):
        self.number = number
        self.up = Stream()  # the client's requests
        self.down = Stream()  # the service's answers
        self.open_requests = 0
        self.body_left = None
        self.status = 0
        self.size = 0
        self.fins = set()
        self.closed = False

    def requests(self):
        """The request heads that the client's bytes complete."""
        heads = []
        while (end := self.up.buffer.find(HEAD_END)) >= 0:
            heads.append(self.up.buffer[:end])
            self.up.buffer = self.up.buffer[end + len(HEAD_END):]
        return heads

    def answers(self):
        """The answers that the service's bytes complete, each (status, body bytes): a head,
        then Content-Length bytes of body."""
        done = []
        while True:
            if self.body_left is None:
                end = self.down.buffer.find(HEAD_END)
                if end < 0:
                    return done
                head = self.down.buffer[:end].decode("latin-1").split("\r\n")
                self.down.buffer = self.down.buffer[end + len(HEAD_END):]
                first = head[0].split(" ")
                self.status = int(first[1]) if len(first) > 1 and first[1].isdigit() else 0
                self.size = self.body_left = 0
                for header in head[1:]:
                    name, _, value = header.partition(":")
                    if name.strip().lower() == "content-length":
                        self.size = self.body_left = int(value.strip())
            take = min(self.body_left, len(self.down.buffer))
            self.down.buffer = self.down.buffer[take:]
            self.body_left -= take
            if self.body_left:
                return done
            done.append((self.status, self.size))
            self.body_left = None


class Meter:
    def __init__(self, events, port):
        self.events = events
        self.port = port
        self.connections = {}
        self.count = 0

    def packet(self, when, frame):
        if len(frame) < 34 or frame[12:14] != b"\x08\x00" or frame[23] != 6:
            return
        ihl = (frame[14] & 0x0F) * 4
        total = struct.unpack("!H", frame[16:18])[0]
        tcp = 14 + ihl
        source, destination = frame[26:30], frame[30:34]
        sport, dport, seq = struct.unpack("!HHI", frame[tcp:tcp + 8])
        offset = (frame[tcp + 12] >> 4) * 4
        flags = frame[tcp + 13]
        payload = frame[tcp + offset:14 + total]
        if dport == self.port:
            key, upward = (source, sport), True
        elif sport == self.port:
            key, upward = (destination, dport), False
        else:
            return
        connection = self.connections.get(key)
        if upward and flags & SYN and not flags & ACK:
            if connection is None or connection.closed:
                self.count += 1
                connection = self.connections[key] = Connection(self.count)
                self.events.write(when, "connect", connection.number)
        if connection is None or connection.closed:
            return
        (connection.up if upward else connection.down).take(seq, payload, flags & SYN)
        if upward:
            for head in connection.requests():
                connection.open_requests += 1
                self.events.write(when, "request", connection.number, *request_words(head))
        else:
            for status, size in connection.answers():
                if connection.open_requests:
                    connection.open_requests -= 1
                    self.events.write(when, "answer", connection.number, status, size)
        if flags & FIN:
            connection.fins.add(upward)
        if flags & RST or len(connection.fins) == 2:
            connection.closed = True
            self.events.write(when, "close", connection.number)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--events", required=True)
    parser.add_argument("--device", default="tap0")
    parser.add_argument("--port", type=int, default=8080)
    args = parser.parse_args()
    capture = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
    capture.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 64 << 20)
    capture.bind((args.device, 0))
    capture.settimeout(0.2)
    events = Events(args.events)
    meter = Meter(events, args.port)
    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    signal.signal(signal.SIGINT, lambda *_: stopping.append(True))
    print("ready", flush=True)
    while not stopping:
        try:
            frame = capture.recv(262144)
        except socket.timeout:
            continue
        except InterruptedError:
            continue
        meter.packet(time.monotonic(), frame)
    _, dropped = struct.unpack("II", capture.getsockopt(SOL_PACKET, PACKET_STATISTICS, 8))
    events.write(time.monotonic(), "dropped", dropped)


if __name__ == "__main__":
    sys.exit(main())
