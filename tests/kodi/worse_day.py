"""Kodi stage cases of a worse day: quits while the service trickles or stalls, a service that
takes the catalogue's connection and drops it, and a password changed on the service while Kodi
runs.

Each quit case bounds the quit well below the exchange's own bound, so that a quit that waits
for the exchange fails. cases(ZIP, FAKE) gives them to the stage.
"""
import signal
import time

from kodi_session import REFUSAL, REFUSAL_NOTIFICATION, kodi_with_fake, poll
from misbehaving_service import catalogue_of, listed_as

# Faster than the client's rule on a stalled transfer, and below every bound in bytes: only the
# exchange's own time would end it.
TRICKLE = ("--trickle", "100:250")
# What the add-on's debug line says as it tells Kodi that the service denied access: Kodi shows
# its "Access denied." and logs nothing of its own.
ACCESS_DENIED = "Kodi is told that Tavro TV is access denied"


def quit_within(session, seconds):
    status = session.quit(timeout=seconds)
    assert status == 0, f"Kodi quit with status {status}"


class WorseDay:
    def __init__(self, zip_path, fake_binary):
        self.zip = zip_path
        self.fake_binary = fake_binary

    def run(self, catalogue, *fake_args):
        return kodi_with_fake(self.zip, self.fake_binary, catalogue, *fake_args)

    def quit_while_catalogue_retry_trickles(self, bound=5):
        """The first catalogue fails, its retry trickles: Kodi quits at once, some 8 s in."""
        with self.run(catalogue_of(["One"]), "--fail", "channel_list:html500:1",
                      "--fail", "channel_list:trickle", *TRICKLE) as (session, fake, _):
            began = time.monotonic()
            poll("the catalogue's retry", lambda: fake.requests().count("channel_list") >= 2)
            time.sleep(max(0.0, 8 - (time.monotonic() - began)))
            quit_within(session, bound)

    def quit_while_sign_out_stalls(self, bound=5):
        """The sign-out at the quit stalls: Kodi does not wait out its call's bound."""
        with self.run(catalogue_of(["One"]), "--fail", "logout:stall") as (session, fake, _):
            listed_as(session, "tv", {101})
            # Kodi's start has ended once it asks for the guide: Kodi 21 has been seen to crash
            # at a quit in the very first second of its start.
            poll("a guide request", lambda: "epg" in fake.requests())
            quit_within(session, bound)
            assert "logout" in fake.requests(), fake.requests()

    def quit_while_guide_trickles(self, bound=20):
        """A guide date trickles on Kodi's own thread: the quit waits for its bound of some
        15 s alone."""
        with self.run(catalogue_of(["One"]), "--fail", "epg:trickle", *TRICKLE) as (
                session, fake, _):
            poll("a guide request", lambda: "epg" in fake.requests(), timeout=60)
            quit_within(session, bound)

    def catalogue_dropped(self, seconds=25):
        """A service that takes the catalogue's connection and drops it is no service out: the
        catalogue is asked for after waits that grow, and Kodi hears of no outage."""
        with self.run(catalogue_of(["One"]), "--fail", "channel_list:close") as (
                session, fake, _):
            poll("a catalogue request", lambda: "channel_list" in fake.requests())
            time.sleep(seconds)
            asked = fake.requests().count("channel_list")
            log = session.log()
            # Waits of 1, 2, 4, 8 and 15 s give 5 tries in 25 s.
            assert asked <= 6, f"{asked} catalogue requests in {seconds} s"
            assert "cannot be reached" not in log, "a dropped answer taken for a service out"

    def password_changed(self):
        """The account's password changes on the service while Kodi runs: one refused sign-in,
        the user is told, and nothing more is sent; Kodi's next start tries once."""
        with self.run(catalogue_of(["One", "Two"]), "--new-password", "demo:changed") as (
                session, fake, _):
            tv = listed_as(session, "tv", {101, 102})
            fake.process.send_signal(signal.SIGUSR1)
            line = fake.process.stdout.readline()
            assert line.strip() == "passwords changed", line
            before = fake.requests().count("login")
            for uid in (101, 102):
                session.rpc.call("Player.Open", {"item": {"channelid": tv[uid]["channelid"]}})
                poll(f"the tune of channel {uid}", lambda: "get_url" in fake.requests())
            poll("refusal in Kodi's log", lambda: REFUSAL in session.log(), timeout=20)
            poll("notification in Kodi's log", lambda: REFUSAL_NOTIFICATION in session.log(),
                 timeout=10)
            assert ACCESS_DENIED in session.log(), "Kodi was not told that access is denied"
            session.rpc.call("Player.Open", {"item": {"channelid": tv[101]["channelid"]}})
            time.sleep(2)  # what a call or a background try would have sent by now
            logins = fake.requests().count("login") - before
            assert logins == 1, f"{logins} sign-ins after the password changed"
            log = session.log()
            assert log.count(REFUSAL_NOTIFICATION) == 1, "the refusal was told more than once"

            quit_within(session, 30)
            before = fake.requests().count("login")
            session.start()
            poll("refusal at the next start", lambda: session.log().count(REFUSAL) >= 1)
            time.sleep(2)
            assert fake.requests().count("login") - before == 1, fake.requests()


def cases(zip_path, fake_binary):
    """The stage's rows: name, case, and whether the case is expected to fail for now."""
    day = WorseDay(zip_path, fake_binary)
    return [("quit while the catalogue's retry trickles", day.quit_while_catalogue_retry_trickles,
             False),
            ("quit while the sign-out stalls", day.quit_while_sign_out_stalls, False),
            ("quit while a guide date trickles", day.quit_while_guide_trickles, False),
            ("catalogue's connection dropped", day.catalogue_dropped, False),
            ("password changed while Kodi runs", day.password_changed, False)]
