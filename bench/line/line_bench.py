"""One run of a line benchmark, from the client's namespace of a line (bench/line/line.sh).

    line_bench.py kodi --zip ZIP ...      the add-on in the machine's Kodi, under Xvfb
    line_bench.py host --addon DIR ...    the XBMC add-on through pvr-host, channel by channel
    common: --fake FAKE --data DIR --service-ns NS --service-address ADDRESS --result FILE
            [--tcp-congestion NAME]  the fake's listening socket on NAME, else on the
                                     namespace's own setting, which is the machine's

The fake service and the meter beside it (meter.py) run in the service's namespace, at the far
end of the line; Kodi or pvr-host reach the fake through http_proxy. Appends one JSON object to FILE:
- listed: seconds from the add-on's start (Kodi: enabling it) until every channel is listed;
- guide: seconds from the first guide request that reached the service until the last
  channel's guide is in the media center (Kodi: PVR.GetBroadcasts answers for the channel whose
  guide was asked last; pvr-host: its last guide step has printed);
- the meter's counts: requests (by function), TCP connections, the most exchanges in flight
  and the most connections open at once.
- congestion: the TCP congestion control of the fake's listening socket, which its connections
  take, as `ss` reads it in the service's namespace.
With --keep, the meter's events and the fake's log are kept there.
Every bound is a guard against a hang: a run that meets one fails, naming what it awaited.
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "kodi"))
from kodi_session import KodiSession, poll, stop_process  # noqa: E402

SERVICE_PORT = 8080
# Kodi asks for 1 day back and 3 ahead by default; pvr-host asks the same window.
WINDOW = ("now-1d", "now+3d")
# Generous against today's 160 s over 50 ms; the whole run stops by itself past it.
GUIDE_BOUND = 900.0
LISTED_BOUND = 120.0


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=["kodi", "host"])
    parser.add_argument("--zip", help="the Kodi add-on's zip (kodi)")
    parser.add_argument("--addon", help="the XBMC add-on's folder (host)")
    parser.add_argument("--pvr-host", help="pvr-host's binary (host)")
    parser.add_argument("--fake", required=True)
    parser.add_argument("--data", required=True, help="the folder line_data.py wrote")
    parser.add_argument("--service-ns", required=True)
    parser.add_argument("--service-address", required=True)
    parser.add_argument("--result", required=True)
    parser.add_argument("--label", default="")
    parser.add_argument("--tcp-congestion", help="the fake's listening socket's; else the system's")
    parser.add_argument("--keep", help="a folder to keep the run's events and fake log in")
    return parser.parse_args()


class Meter:
    """The fake and meter.py in the service's namespace, and the events that the meter writes."""

    def __init__(self, args, work):
        self.events_path = os.path.join(work, "events")
        self.fake_log = open(os.path.join(work, "fake.log"), "w")
        inside = ["ip", "netns", "exec", args.service_ns]
        self.processes = []
        meter = subprocess.Popen([*inside, sys.executable, os.path.join(HERE, "meter.py"),
                                  "--events", self.events_path, "--port", str(SERVICE_PORT)],
                                 stdout=subprocess.PIPE, text=True)
        self.processes.append(meter)
        if meter.stdout.readline().strip() != "ready":
            raise AssertionError("the meter did not start")
        # The line sends the service's address and port on to this port on the service's
        # loopback, which the fake alone serves.
        congestion = ["--tcp-congestion", args.tcp_congestion] if args.tcp_congestion else []
        fake = subprocess.Popen([*inside, args.fake, "--port", str(SERVICE_PORT),
                                 "--catalogue", os.path.join(args.data, "catalogue.json"),
                                 "--guide", os.path.join(args.data, "guide"), *congestion],
                                stdout=subprocess.PIPE, stderr=self.fake_log, text=True)
        self.processes.append(fake)
        if not fake.stdout.readline().startswith("port="):
            raise AssertionError("the fake service did not start")
        self.congestion = listener_congestion(inside)
        if args.tcp_congestion and self.congestion != args.tcp_congestion:
            raise AssertionError(f"the fake listens on {self.congestion},"
                                 f" not {args.tcp_congestion}")
        self.offset = 0
        self.events = []

    def read(self):
        """The events so far, each a list of words with its time first as a float."""
        with open(self.events_path, encoding="utf-8") as file:
            file.seek(self.offset)
            text = file.read()
        complete = text[:text.rfind("\n") + 1]
        self.offset += len(complete.encode("utf-8"))
        for line in complete.splitlines():
            words = line.split(" ")
            self.events.append([float(words[0]), *words[1:]])
        return self.events

    def guide_requests(self):
        return [e for e in self.read() if e[1] == "request" and e[3] == "epg"]

    def stop(self):
        for process in reversed(self.processes):
            stop_process(process)
        self.fake_log.close()

    def counts(self):
        requests, functions = 0, {}
        connections = in_flight = most_in_flight = open_now = most_open = 0
        for event in self.read():
            kind = event[1]
            if kind == "connect":
                connections += 1
                open_now += 1
                most_open = max(most_open, open_now)
            elif kind == "close":
                open_now -= 1
            elif kind == "request":
                requests += 1
                functions[event[3]] = functions.get(event[3], 0) + 1
                in_flight += 1
                most_in_flight = max(most_in_flight, in_flight)
            elif kind == "answer":
                in_flight -= 1
            elif kind == "dropped" and int(event[2]):
                raise AssertionError(f"the meter missed {event[2]} packets")
        return {"requests": requests, "functions": functions, "connections": connections,
                "most_in_flight": most_in_flight, "most_connections_open": most_open}


def listener_congestion(inside):
    """The congestion control of the socket listening on the service's port: `ss -i` gives it
    first on the line after the socket's, e.g. "cubic cwnd:10"."""
    lines = subprocess.run([*inside, "ss", "-tilnH", f"( sport = :{SERVICE_PORT} )"],
                           capture_output=True, text=True, check=True).stdout.splitlines()
    if len(lines) != 2 or not lines[1].split():
        raise AssertionError(f"ss shows no one socket listening on {SERVICE_PORT}: {lines}")
    return lines[1].split()[0]


def channel_of(request):
    return next(w.split("=", 1)[1] for w in request[4:] if w.startswith("cid="))


def catalogue_ids(data):
    with open(os.path.join(data, "catalogue.json"), encoding="utf-8") as file:
        groups = json.load(file)["groups"]
    return [c["id"] for g in groups for c in g["channels"]]


def last_asked_channel(meter, ids):
    """Once every channel's guide has been asked for: the one asked for last, and when the
    first guide request came."""
    def every_channel():
        requests = meter.guide_requests()
        order = list(dict.fromkeys(channel_of(r) for r in requests))
        return (order[-1], requests[0][0]) if set(order) >= set(ids) else None
    return poll("guide request for every channel", every_channel, timeout=GUIDE_BOUND,
                interval=0.05)


def kodi_run(args, work, meter, ids):
    session = KodiSession(args.zip, SERVICE_PORT, "demo", "demo")
    session.proxy_host = args.service_address
    # Kodi's logging as a user has it, not the stage's debug level.
    os.remove(os.path.join(session.home, ".kodi", "userdata", "advancedsettings.xml"))
    try:
        session.start()
        started = time.monotonic()
        session.enable_addon()

        def all_listed():
            try:
                answer = session.rpc.call("PVR.GetChannels", {
                    "channelgroupid": "alltv", "properties": ["uniqueid"]})
            except AssertionError:
                return None
            channels = answer.get("channels", [])
            return channels if len(channels) >= len(ids) else None
        channels = poll("every channel listed", all_listed, timeout=LISTED_BOUND, interval=0.02)
        listed = time.monotonic() - started
        kodi_id = {str(c["uniqueid"]): c["channelid"] for c in channels}
        last, first_request = last_asked_channel(meter, ids)

        def last_guide():
            try:
                answer = session.rpc.call("PVR.GetBroadcasts", {
                    "channelid": kodi_id[last], "properties": ["starttime"]})
            except AssertionError:
                return None
            return answer.get("broadcasts") or None
        broadcasts = poll(f"guide of channel {last} in Kodi", last_guide, timeout=120,
                          interval=0.02)
        guide = time.monotonic() - first_request
        status = session.quit()
        return {"listed": listed, "guide": guide, "last_channel": last,
                "last_channel_programmes": len(broadcasts), "kodi_exit": status}
    finally:
        session.stop()


def host_run(args, work, meter, ids):
    steps = ["create", "channels:tv",
             *[f"guide:{cid}:{WINDOW[0]}:{WINDOW[1]}" for cid in ids], "destroy"]
    env = dict(os.environ, http_proxy=f"http://{args.service_address}:{SERVICE_PORT}", no_proxy="")
    started = time.monotonic()
    host = subprocess.Popen([args.pvr_host, "--addon", args.addon, "--json",
                             "--setting", "login=demo", "--setting", "password=demo", *steps],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True)
    listed = guide_end = None
    guides = 0
    try:
        for line in host.stdout:
            step = json.loads(line).get("step", "")
            if step == "channels:tv":
                listed = time.monotonic() - started
            elif step.startswith("guide:"):
                guides += 1
                guide_end = time.monotonic()
        host.wait(GUIDE_BOUND)
    finally:
        stop_process(host)
    if host.returncode != 0 or guides != len(ids):
        raise AssertionError(f"pvr-host: status {host.returncode}, {guides} guide steps:"
                             f" {host.stderr.read()[-2000:]}")
    first_request = meter.guide_requests()[0][0]
    return {"listed": listed, "guide": guide_end - first_request}


def keep(args, work, congestion):
    """The run's events and the fake's log, as LABEL-MODE-N.events and LABEL-MODE-N.fake.log;
    LABEL-MODE-bbr-N.* with the service's end on the machine's own setting, bbr here."""
    os.makedirs(args.keep, exist_ok=True)
    head = f"{args.label}-{args.mode}" + ("" if args.tcp_congestion else f"-{congestion}")
    number = 1
    while os.path.exists(os.path.join(args.keep, f"{head}-{number}.events")):
        number += 1
    stem = os.path.join(args.keep, f"{head}-{number}")
    shutil.copy(os.path.join(work, "events"), stem + ".events")
    shutil.copy(os.path.join(work, "fake.log"), stem + ".fake.log")


def main():
    args = arguments()
    # A caller's bound (timeout) stops a run through SIGTERM: Kodi and the fake are stopped too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("line_bench.py: stopped"))
    ids = catalogue_ids(args.data)
    deadline = time.monotonic() + GUIDE_BOUND + 300
    with tempfile.TemporaryDirectory(prefix="tavro-line-run-") as work:
        meter = Meter(args, work)
        try:
            run = kodi_run if args.mode == "kodi" else host_run
            result = run(args, work, meter, ids)
        finally:
            meter.stop()
        result.update(meter.counts())
        result["guide_requests"] = result["functions"].get("epg", 0)
        if args.keep:
            keep(args, work, meter.congestion)
    assert time.monotonic() < deadline, "the run outlasted its bound"
    result.update(mode=args.mode, label=args.label, congestion=meter.congestion,
                  congestion_set=bool(args.tcp_congestion))
    with open(args.result, "a", encoding="utf-8") as file:
        file.write(json.dumps(result) + "\n")
    setting = "set on the fake" if args.tcp_congestion else "the machine's own"
    print(f"line_bench.py: {args.mode} {args.label}, the service's end on {meter.congestion}"
          f" ({setting}): listed {result['listed']:.2f} s,"
          f" guide {result['guide']:.2f} s, {result['requests']} requests,"
          f" {result['connections']} connections, at most {result['most_in_flight']} in flight")


if __name__ == "__main__":
    main()
