"""Kodi stage cases of watching: tunes of real transport streams from the fake, in one Kodi.

A row is a tune, Player.Open of a channel or a zap (Input.ExecuteAction channelup or
channeldown), and what Kodi must do with it, told by the notifications on the stage's one
JSON-RPC connection:
- plays: Player.OnAVStart for that channel within 10 s, no Player.OnStop of it meanwhile, and
  the player still there 3 s later with none since (Kodi's player "time" is no proof: for a
  channel it follows the guide's clock, pictures or not);
- fails: no OnAVStart for it; the row ends once Kodi has stopped and no player is left;
- ends: OnAVStart, then OnStop once the stream ends or Kodi gives up on it stalled, and no
  player left.
Each row also asks the fake for the channel's own address (get_url with its cid) once the row
has begun. cases(ZIP, FAKE) gives them to the stage.
"""
import os
import time

from kodi_session import BOUNDS_FACTOR, kodi_with_fake, poll

STREAMS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "streams")

# The channels, in the catalogue's order (channel numbers 1 to 7 on TV, 1 and 2 on radio), and
# what each stream address serves: --stream CID:KIND[:FILE] of the fake.
TV = [(501, "MPEG-2 TV", "live:tv-mpeg2.ts"),
      (502, "H.264 TV", "live:tv-h264.ts"),
      (503, "Refused TV", "refused"),
      (504, "Missing TV", "404"),
      (505, "Ending TV", "ends:tv-mpeg2.ts"),
      (506, "Stalling TV", "stalls:tv-mpeg2.ts"),
      (507, "Empty TV", None)]  # the fake's second of null packets
RADIO = [(601, "MP2 Radio", "live:radio-mp2.ts"),
         (602, "AAC Radio", "live:radio-aac.ts")]

# Each row: the tune (a cid to open, or a zap action and the cid it lands on) and what Kodi
# must do. Each dead kind is followed by a row that plays.
ROWS = [("open", 501, "plays"),   # mpeg2video and mp2
        ("open", 502, "plays"),   # h264 and aac
        ("channeldown", 501, "plays"),
        ("channelup", 502, "plays"),
        ("open", 503, "fails"),   # the connection refused
        ("open", 501, "plays"),
        ("open", 504, "fails"),   # 404
        ("open", 502, "plays"),
        ("open", 507, "fails"),   # null packets alone
        ("open", 601, "plays"),   # radio, mp2
        ("open", 505, "ends"),    # ends after 4 s: Kodi stops and asks for no fresh address
        ("open", 602, "plays"),   # radio, aac
        ("open", 506, "ends"),    # stalls after 4 s: Kodi holds the last picture until its
                                  # read gives up, some 28 s on; a tune meanwhile is lost
        ("open", 501, "plays")]
# Under qemu (the ARM Kodis) decoding is slow: one TV row and one radio row there.
BRIEF_ROWS = [("open", 501, "plays"), ("open", 601, "plays")]

AV_START_BOUND = 10.0
STILL_THERE = 3.0
STOP_BOUND = 45.0  # a stall: Kodi gives up on its read some 28 s after the last bytes


def catalogue():
    def channels(rows, video):
        return [{"id": str(cid), "name": name, "is_video": 1 if video else 0}
                for cid, name, _ in rows]
    return {"groups": [{"name": "Watch", "channels": channels(TV, True)},
                       {"name": "Listen", "channels": channels(RADIO, False)}]}


def stream_arguments():
    arguments = []
    for cid, _, kind in TV + RADIO:
        if kind:
            name, _, file = kind.partition(":")
            arguments += ["--stream", f"{cid}:{name}" + (f":{os.path.join(STREAMS, file)}"
                                                         if file else "")]
    return arguments


def of_channel(method, channel_id):
    def matches(message):
        item = message.get("params", {}).get("data", {}).get("item", {})
        return message["method"] == method and item.get("type") == "channel" \
            and item.get("id") == channel_id
    return matches


def players(session):
    return session.rpc.call("Player.GetActivePlayers")


def listen(session, seconds):
    """Keeps what Kodi sends for that long."""
    session.rpc.await_notification(lambda _: False, seconds)


class Watching:
    def __init__(self, zip_path, fake_binary):
        self.zip = zip_path
        self.fake_binary = fake_binary

    def run(self, rows):
        def direct_to_refused_port(session):
            session.no_proxy = "127.0.0.1"  # the refused address goes to its port, not the proxy
        with kodi_with_fake(self.zip, self.fake_binary, catalogue(), *stream_arguments(),
                            before_start=direct_to_refused_port) as (session, fake, _):
            ids = self.channel_ids(session)
            for number, row in enumerate(rows, 1):
                began = time.monotonic()
                try:
                    self.tune(session, fake, ids, row)
                except AssertionError as error:
                    seen = [(round(n["received"] - began, 2), n["method"],
                             n.get("params", {}).get("data", {}).get("item", {}).get("title"))
                            for n in session.rpc.notifications]
                    raise AssertionError(f"row {number} {row}: {error}; Kodi sent {seen}") \
                        from None

    @staticmethod
    def channel_ids(session):
        def listed(kind, expected):
            try:
                answer = session.rpc.call("PVR.GetChannels", {
                    "channelgroupid": "all" + kind, "properties": ["uniqueid"]})
            except AssertionError:
                return None
            found = {c["uniqueid"]: c["channelid"] for c in answer.get("channels", [])}
            return found if len(found) == len(expected) else None
        ids = poll("TV channels", lambda: listed("tv", TV))
        ids.update(poll("radio channels", lambda: listed("radio", RADIO)))
        return ids

    def tune(self, session, fake, ids, row):
        action, cid, expected = row
        channel = ids[cid]
        session.rpc.take_notifications()
        asked = len(fake.lines())
        if action == "open":
            session.rpc.call("Player.Open", {"item": {"channelid": channel}})
        else:
            session.rpc.call("Input.ExecuteAction", {"action": action})
        if expected == "fails":
            self.await_stop(session, channel)
            started = of_channel("Player.OnAVStart", channel)
            assert not any(started(n) for n in session.rpc.notifications), "Kodi played it"
        else:
            start = session.rpc.await_notification(of_channel("Player.OnAVStart", channel),
                                                   AV_START_BOUND * BOUNDS_FACTOR)
            assert start, f"no Player.OnAVStart within {AV_START_BOUND * BOUNDS_FACTOR:.0f} s"
            stop = of_channel("Player.OnStop", channel)
            if expected == "ends":
                self.await_stop(session, channel)
            else:
                listen(session, STILL_THERE)
                stopped = [n for n in session.rpc.notifications if stop(n)]
                assert not stopped, f"Kodi stopped it: {stopped}"
                assert players(session), f"no player {STILL_THERE:.0f} s after it started"
        addresses = [line for line in fake.lines()[asked:] if line.startswith("get_url ")]
        assert addresses and all(f"cid={cid} " in line for line in addresses), \
            f"the stream addresses asked for: {addresses}"

    @staticmethod
    def await_stop(session, channel):
        """Kodi's OnStop of the channel, and no player left after it."""
        stopped = session.rpc.await_notification(of_channel("Player.OnStop", channel),
                                                 STOP_BOUND * BOUNDS_FACTOR)
        assert stopped, f"Kodi did not stop within {STOP_BOUND * BOUNDS_FACTOR:.0f} s"
        poll("no player left", lambda: not players(session), timeout=5)

    def watching(self):
        """Every stream kind, radio, zaps up and down, and the dead kinds, in one Kodi; with
        TAVRO_KODI_WATCHING=brief (the ARM Kodis) one TV row and one radio row."""
        self.run(BRIEF_ROWS if os.environ.get("TAVRO_KODI_WATCHING") == "brief" else ROWS)


def cases(zip_path, fake_binary):
    """The stage's rows: name, case, and whether the case is expected to fail for now."""
    watching = Watching(zip_path, fake_binary)
    return [("watching: stream kinds, radio, zaps and dead streams", watching.watching, False)]
