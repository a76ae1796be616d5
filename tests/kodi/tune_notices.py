"""Kodi stage cases of a tune: what Kodi is handed with the stream's address, and what the user
is told when no address comes.

cases(ZIP, FAKE) gives them to the stage.
"""
import time

from kodi_session import kodi_with_fake, poll
from misbehaving_service import catalogue_of, listed_as


def stream_opens(fake, uid):
    return fake.requests().count(f"/live/{uid}/index.ts")


# A tune whose address exchange fails: the fake's answer for the channel, and the reason that
# the notification gives after the channel's name.
FAILED_TUNES = [
    (101, "get_url?cid=101:503", "no stream, as Tavro TV's answer could not be used."),
    (102, "get_url?cid=102:error", "no stream, as Tavro TV refused it."),
    (103, "get_url?cid=103:empty", "no stream, as Tavro TV named none for it."),
]
OUT = "no stream, as Tavro TV cannot be reached."


class Tuning:
    def __init__(self, zip_path, fake_binary):
        self.zip = zip_path
        self.fake_binary = fake_binary

    def stream_opened_once(self):
        """Kodi is told that the stream is a transport stream, and opens it once: without the
        type it reads the first kilobytes on a connection of their own, then opens it again."""
        with kodi_with_fake(self.zip, self.fake_binary, catalogue_of(["One"])) as (
                session, fake, _):
            tv = listed_as(session, "tv", {101})
            session.rpc.call("Player.Open", {"item": {"channelid": tv[101]["channelid"]}})
            poll("the stream opened", lambda: stream_opens(fake, 101))
            time.sleep(3)  # a second open comes within a second of the first
            assert stream_opens(fake, 101) == 1, fake.requests()

    def failed_tunes_say_why(self):
        """Each tune whose address exchange fails shows one notification that names the channel
        and the reason; a tune while the service is out too."""
        failures = [arg for _, spec, _ in FAILED_TUNES for arg in ("--fail", spec)]
        names = ["One", "Two", "Three", "Four"]
        with kodi_with_fake(self.zip, self.fake_binary, catalogue_of(names), *failures) as (
                session, fake, _):
            tv = listed_as(session, "tv", {101, 102, 103, 104})
            rows = [*FAILED_TUNES, (104, None, OUT), (104, None, OUT)]
            for row, (uid, _, reason) in enumerate(rows):
                if row == len(FAILED_TUNES):
                    fake.stop()  # the service is out: its proxy refuses every connection
                told = lambda: session.log().count(f"{names[uid - 101]}: {reason}")  # noqa: E731
                before = told()
                session.rpc.call("Player.Open", {"item": {"channelid": tv[uid]["channelid"]}})
                poll(f"the notification of channel {uid}: {reason}", lambda: told() > before,
                     timeout=20)
                time.sleep(2)  # what Kodi would have asked again by now
                assert told() == before + 1, f"channel {uid} told {told() - before} times"


def cases(zip_path, fake_binary):
    """The stage's rows: name, case, and whether the case is expected to fail for now."""
    tuning = Tuning(zip_path, fake_binary)
    return [("a tune opens its stream once", tuning.stream_opened_once, False),
            ("failed tunes say why", tuning.failed_tunes_say_why, False)]
