"""Zap time in Kodi: from Player.Open of a channel to Kodi's Player.OnAVStart for it.

    zap_bench.py --zip ZIP --fake FAKE --result FILE --label LABEL [--tunes N]
                 [--service-ns NS --service-address ADDRESS]

Kodi runs under Xvfb here; the fake service serves two TV channels of the same live stream
(tests/fixtures/streams/tv-mpeg2.ts), on this loopback, or with --service-ns in that namespace at
the far end of a line (bench/line/line.sh), port 8080, which Kodi reaches through http_proxy at
ADDRESS. Once the channels and their guide are in, N tunes (default 10) go from one channel to the
other with the session fresh, then N with the session expired before each: the fake ends every
session (SIGUSR1 with --new-password), so that the add-on's get_url meets code 11, signs in and
asks again. Appends one JSON object per case to FILE: its label, the zap times in seconds, and
the fake's requests per tune. Every bound is a guard against a hang.
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "kodi"))
from kodi_session import KodiSession, poll, stop_process  # noqa: E402

STREAM = os.path.join(HERE, "..", "..", "tests", "fixtures", "streams", "tv-mpeg2.ts")
CHANNELS = (701, 702)
AV_START_BOUND = 30.0
SETTLE = 1.0  # the picture watched a moment before the next tune, as a zapping user does


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zip", required=True)
    parser.add_argument("--fake", required=True)
    parser.add_argument("--result", required=True)
    parser.add_argument("--label", required=True)
    parser.add_argument("--tunes", type=int, default=10)
    parser.add_argument("--service-ns")
    parser.add_argument("--service-address", default="127.0.0.1")
    return parser.parse_args()


class Fake:
    """The fake with its log in work/fake.log; expire() ends every session and waits for it."""

    def __init__(self, args, work):
        catalogue = os.path.join(work, "catalogue.json")
        with open(catalogue, "w", encoding="utf-8") as file:
            json.dump({"groups": [{"name": "Zap", "channels": [
                {"id": str(cid), "name": f"Zap {cid}", "is_video": 1} for cid in CHANNELS]}]},
                file)
        inside = ["ip", "netns", "exec", args.service_ns] if args.service_ns else []
        self.port = 8080 if args.service_ns else 0
        self.log_path = os.path.join(work, "fake.log")
        self.log = open(self.log_path, "w")
        streams = [a for cid in CHANNELS for a in ("--stream", f"{cid}:live:{STREAM}")]
        # ip netns exec runs the fake in place of itself: the process is the fake's.
        self.process = subprocess.Popen(
            [*inside, args.fake, "--port", str(self.port), "--catalogue", catalogue,
             "--new-password", "demo:demo", *streams],
            stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("port="):
            raise AssertionError(f"the fake did not start: {line!r}")
        self.port = int(line.strip().split("=")[1])

    def expire(self):
        self.process.send_signal(signal.SIGUSR1)
        if self.process.stdout.readline().strip() != "passwords changed":
            raise AssertionError("the fake did not end its sessions")

    def requests(self):
        with open(self.log_path, encoding="utf-8") as log:
            return [line.split(" ", 1)[0] for line in log if line.strip()]

    def stop(self):
        stop_process(self.process)
        self.log.close()


def channel_ids(session):
    def listed():
        try:
            answer = session.rpc.call("PVR.GetChannels", {
                "channelgroupid": "alltv", "properties": ["uniqueid"]})
        except AssertionError:
            return None
        found = {c["uniqueid"]: c["channelid"] for c in answer.get("channels", [])}
        return found if len(found) == len(CHANNELS) else None
    return poll("the channels", listed, timeout=60)


def zap(session, channel):
    """Seconds from Player.Open to Kodi's OnAVStart of the channel."""
    def started(message):
        item = message.get("params", {}).get("data", {}).get("item", {})
        return message["method"] == "Player.OnAVStart" and item.get("id") == channel
    session.rpc.take_notifications()
    began = time.monotonic()
    session.rpc.call("Player.Open", {"item": {"channelid": channel}})
    start = session.rpc.await_notification(started, AV_START_BOUND)
    if not start:
        raise AssertionError(f"no OnAVStart within {AV_START_BOUND:.0f} s")
    session.rpc.await_notification(lambda _: False, SETTLE)
    return start["received"] - began


def run(args, fake, session):
    ids = channel_ids(session)
    # The guide of both channels comes first: the tunes are timed alone.
    poll("the guide's requests", lambda: fake.requests().count("epg") >= 2 * 5, timeout=60)
    time.sleep(2)
    results = []
    for case in ("fresh", "expired"):
        times, requests = [], []
        for tune in range(args.tunes):
            if case == "expired":
                fake.expire()
            before = len(fake.requests())
            try:
                times.append(zap(session, ids[CHANNELS[tune % 2]]))
            except AssertionError as error:
                time.sleep(30)  # what comes late still shows
                addon = [line for line in session.log().splitlines() if "pvr.tavrotv" in line]
                raise AssertionError(f"{case} tune {tune + 1}: {error}; the fake saw "
                                     f"{fake.requests()[before:]}; the add-on's last lines: "
                                     + "\n".join(addon[-8:])) from None
            requests.append([r for r in fake.requests()[before:] if not r.startswith("epg")])
        results.append({"label": args.label, "case": case, "times": times,
                        "requests": requests})
        print(f"zap_bench.py: {args.label} {case}: " +
              " ".join(f"{t:.2f}" for t in times), file=sys.stderr)
    return results


def main():
    args = arguments()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("zap_bench.py: stopped"))
    with tempfile.TemporaryDirectory(prefix="tavro-zap-") as work:
        fake = Fake(args, work)
        session = None
        try:
            session = KodiSession(args.zip, fake.port, "demo", "demo")
            session.proxy_host = args.service_address
            # Kodi's logging as a user has it, not the stage's debug level.
            os.remove(os.path.join(session.home, ".kodi", "userdata", "advancedsettings.xml"))
            session.start()
            session.enable_addon()
            results = run(args, fake, session)
            session.quit()
        finally:
            if session:
                session.stop()
            fake.stop()
    with open(args.result, "a", encoding="utf-8") as file:
        for result in results:
            file.write(json.dumps(result) + "\n")


if __name__ == "__main__":
    main()
