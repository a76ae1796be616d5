"""Kodi stage cases of a service that misbehaves, and of what Kodi users expect of an add-on.

Each case runs the real Kodi against the fake service, told to fail for a while through its
--fail option, and judges through Kodi's JSON-RPC and what the fake saw. cases(ZIP, FAKE) gives
them to the stage.
"""
import kodi_session
from kodi_session import (ACCOUNT_NAME, REFUSAL, REFUSAL_NOTIFICATION, kodi_with_fake, poll,
                          start_fake)
from kodi_settings import (OK_DIALOG, close_configurations, current_window, edit_account,
                           enable_setter, install_setter, press_ok_on_dialog)

SETTINGS_NOTIFICATION = "Enter your Tavro TV login and password in the add-on's settings."
TOO_LONG = "One: no stream, as its address is too long for Kodi."

# Names whose alphabetical order is not the catalogue's; radio among TV; a channel listed twice.
ORDERED = {"groups": [
    {"name": "Sport", "channels": [
        {"id": "11", "name": "Sport 1", "is_video": 1},
        {"id": "12", "name": "Sport 2", "is_video": 1},
        {"id": "51", "name": "Sport FM", "is_video": 0},
        {"id": "13", "name": "Sport 10", "is_video": 1},
        {"id": "14", "name": "Sport 11", "is_video": 1}]},
    {"name": "News", "channels": [
        {"id": "21", "name": "Zeta News", "is_video": 1},
        {"id": "12", "name": "Sport 2", "is_video": 1},
        {"id": "52", "name": "Alpha Radio", "is_video": 0},
        {"id": "22", "name": "Alpha News", "is_video": 1}]}]}


def catalogue_of(names, *extra):
    """A catalogue of one TV group, channel ids from 101 in the order given."""
    channels = [{"id": str(101 + i), "name": name, "is_video": 1}
                for i, name in enumerate([*names, *extra])]
    return {"groups": [{"name": "Main", "channels": channels}]}


def numbers_of(catalogue):
    """Each kind's channel numbers in the service's order, and each group's members by kind."""
    numbers = {"tv": {}, "radio": {}}
    members = {}
    for group in catalogue["groups"]:
        for channel in group["channels"]:
            kind = "tv" if channel["is_video"] else "radio"
            uid = int(channel["id"])
            numbers[kind].setdefault(uid, len(numbers[kind]) + 1)
            members.setdefault((kind, group["name"]), set()).add(uid)
    return numbers, members


def listed(session, kind, group="all"):
    """Kodi's channels of the group by unique id, or None while its PVR manager is not ready."""
    try:
        answer = session.rpc.call("PVR.GetChannels", {
            "channelgroupid": group + kind if group == "all" else group,
            "properties": ["uniqueid", "channelnumber", "channel"]})
    except AssertionError:
        return None
    return {c["uniqueid"]: c for c in answer.get("channels", [])}


def listed_as(session, kind, uids, group="all", timeout=30):
    """Kodi's channels of the group once they are those of the unique ids."""
    def settled():
        now = listed(session, kind, group)
        return now if now is not None and now.keys() == set(uids) else None
    return poll(f"{kind} channels {sorted(uids)} in group {group}", settled, timeout=timeout)


class Stage:
    """The build's zip and fake, and the sessions of one case, stopped whatever failed."""

    def __init__(self, zip_path, fake_binary):
        self.zip = zip_path
        self.fake_binary = fake_binary

    def fake(self, work, catalogue, *fake_args):
        """The fake serving the catalogue, with its files and log in the folder work."""
        return start_fake(self.fake_binary, work, catalogue, *fake_args)

    def run(self, catalogue, *fake_args, login="demo", password="demo", setter=False):
        """Kodi with the add-on enabled, against a fake that serves the catalogue; with setter,
        with the script add-on that changes its settings."""
        return kodi_with_fake(self.zip, self.fake_binary, catalogue, *fake_args, login=login,
                              password=password, before_start=install_setter if setter else None,
                              after_enable=enable_setter if setter else None)

    def channels_kept_while_catalogue_fails(self):
        """Stored channels stay while the catalogue fails; a gained one comes once it answers."""
        names = ["Zulu", "Alpha", "Mike"]
        with self.run(catalogue_of(names)) as (session, fake, work):
            stored = listed_as(session, "tv", {101, 102, 103})
            status = session.quit()
            assert status == 0, f"Kodi quit with status {status}"
            fake.stop()
            fake = self.fake(work, catalogue_of(names, "Gained"),
                             "--fail", "channel_list:html500:4s")
            try:
                session.proxy_port = fake.port
                session.start()
                while_failing = []

                def kept_until_gained():
                    now = listed(session, "tv")
                    if now is None:
                        return None
                    for uid, channel in stored.items():
                        # A channel dropped and fetched anew would get another id in Kodi.
                        assert now.get(uid, {}).get("channelid") == channel["channelid"], \
                            f"stored channel {uid} lost: {sorted(now)}"
                    if 104 in now:
                        return now
                    if "channel_list" in fake.requests():
                        while_failing.append(now)
                    return None
                poll("gained channel once the catalogue answers", kept_until_gained,
                     timeout=60)
                assert while_failing, "no look at Kodi's channels while the catalogue failed"
                assert fake.requests().count("channel_list") >= 2, fake.requests()
            finally:
                fake.stop()

    def busy_sign_in(self):
        """A 503 with a JSON body at sign-in is no refusal; the channels come once it answers."""
        catalogue = catalogue_of(["One", "Two"])
        with self.run(catalogue, "--fail", "login:503:1") as (session, fake, _):
            listed_as(session, "tv", {101, 102}, timeout=60)
            assert fake.requests().count("login") >= 2, fake.requests()
            log = session.log()
            assert REFUSAL not in log and REFUSAL_NOTIFICATION not in log, \
                "a busy service taken for a refusal"

    def quit_while_sign_in_trickles(self):
        """Kodi quits at once while a retry's sign-in trickles, long before its own bound."""
        # A sign-in that failed with an error page is tried again, whatever a 503 gives. The
        # trickle passes the client's rule on a stalled transfer (100 bytes a second over 10 s)
        # and stays below its sign-in's 64 KiB, so that only its 15 s bound would end it.
        with self.run(catalogue_of(["One"]), "--fail", "login:html500:1",
                      "--fail", "login:trickle", "--trickle", "100:250") as (session, fake, _):
            poll("second sign-in", lambda: fake.requests().count("login") >= 2, timeout=60)
            # The sign-in's own bound is 15 s of real time, under emulation too: however much the
            # stage stretches its bounds for a slow Kodi, the quit's stays well below it.
            factor = getattr(kodi_session, "BOUNDS_FACTOR", 1.0)
            status = session.quit(timeout=min(10 * factor, 12) / factor)
            assert status == 0, f"Kodi quit with status {status}"

    def mended_password(self):
        """A wrong password mended in the account's settings gives the channels; a save of the
        same values then sends no request."""
        catalogue = catalogue_of(["One", "Two"])
        with self.run(catalogue, password="wrong", setter=True) as (session, fake, _):
            poll("refusal in Kodi's log", lambda: REFUSAL in session.log())
            edit_account(session, ACCOUNT_NAME, password="demo")
            press_ok_on_dialog(session)  # Kodi asks to restart the add-on
            close_configurations(session)
            listed_as(session, "tv", {101, 102}, timeout=60)
            before = fake.requests()
            edit_account(session, ACCOUNT_NAME, login="demo", password="demo")
            # Kodi's dialog about a restart would come at once, before its list of the add-on's
            # configurations.
            assert current_window(session) != OK_DIALOG, \
                "a save that changes nothing restarts the add-on"
            close_configurations(session)
            # Kodi's own guide update may still be asking for days meanwhile; a restart would
            # sign out and in, and fetch the catalogue again.
            sent = [name for name in fake.requests()[len(before):] if name != "epg"]
            assert not sent, sent

    def first_settings(self):
        """A fresh install whose login and password are then saved through Kodi's dialog signs in,
        without a restart of Kodi: OK on Kodi's dialog, as a user presses it."""
        with self.run(catalogue_of(["One", "Two"]), login=None, setter=True) as (session, fake, _):
            poll("notification in Kodi's log", lambda: SETTINGS_NOTIFICATION in session.log())
            # Kodi's first configuration, which it made itself: the add-on named it.
            edit_account(session, "Tavro TV", login="demo", password="demo")
            if current_window(session) == OK_DIALOG:
                press_ok_on_dialog(session)
            close_configurations(session)
            listed_as(session, "tv", {101, 102}, timeout=60)

    def numbers_follow_catalogue(self):
        """Kodi numbers channels and group members in the service's order, not by name."""
        numbers, members = numbers_of(ORDERED)
        with self.run(ORDERED) as (session, fake, _):
            for kind in ("tv", "radio"):
                shown = listed_as(session, kind, numbers[kind])
                got = {uid: c["channelnumber"] for uid, c in shown.items()}
                assert got == numbers[kind], f"{kind}: {got} against {numbers[kind]}"
                assert list(shown) == sorted(got, key=got.get), f"{kind}: {list(shown)}"
                for (member_kind, name), expected in members.items():
                    if member_kind == kind:
                        check_members(session, kind, name, expected, numbers[kind])

    def fresh_install(self):
        """No settings yet: no request, and the notification that asks for them."""
        with self.run(catalogue_of(["One"]), login=None) as (session, fake, _):
            poll("notification in Kodi's log", lambda: SETTINGS_NOTIFICATION in session.log())
            assert fake.requests() == [], fake.requests()
            assert REFUSAL_NOTIFICATION not in session.log()

    def address_too_long(self):
        """A stream address that Kodi's field cannot hold is not handed over cut, and the user is
        told why."""
        catalogue = catalogue_of(["One"])
        with self.run(catalogue, "--stream-address-bytes", "1100") as (session, fake, _):
            tv = listed_as(session, "tv", {101})
            session.rpc.call("Player.Open", {"item": {"channelid": tv[101]["channelid"]}})
            streams = lambda: [r for r in fake.requests() if r.startswith("/live/")]  # noqa: E731
            poll("outcome of the tune", lambda: streams() or any(
                "GetChannelStreamProperties" in line and "returned an error" in line
                for line in session.log().splitlines()), timeout=30)
            assert "get_url" in fake.requests(), fake.requests()
            assert not streams(), f"Kodi asked for a cut address: {streams()}"
            poll("the notification of the tune", lambda: TOO_LONG in session.log(), timeout=10)


def group_id(session, kind, name):
    def found():
        answer = session.rpc.call("PVR.GetChannelGroups", {"channeltype": kind})
        return next((g["channelgroupid"] for g in answer.get("channelgroups", [])
                     if g["label"] == name), None)
    return poll(f"{kind} group {name}", found, timeout=20)


def check_members(session, kind, name, members, numbers):
    """Kodi (20 and 21) lists a group in the order of its channels' numbers, whatever numbers its
    members carry, and shows those numbers unless told to count each group from 1."""
    group = group_id(session, kind, name)
    shown = listed_as(session, kind, members, group, timeout=20)
    in_order = sorted(members, key=numbers.get)
    assert list(shown) == in_order, f"{kind} group {name}: {list(shown)} against {in_order}"
    got = {uid: c["channelnumber"] for uid, c in shown.items()}
    assert got == {uid: numbers[uid] for uid in members}, f"{kind} group {name}: {got}"


def cases(zip_path, fake_binary):
    """The stage's rows: name, case, and whether the case is expected to fail for now."""
    stage = Stage(zip_path, fake_binary)
    return [("channels kept while the catalogue fails", stage.channels_kept_while_catalogue_fails,
             False),
            ("busy service at sign-in", stage.busy_sign_in, False),
            ("quit while a sign-in trickles", stage.quit_while_sign_in_trickles, False),
            ("password mended in the settings", stage.mended_password, False),
            ("channel numbers in the service's order", stage.numbers_follow_catalogue, False),
            ("fresh install without settings", stage.fresh_install, False),
            ("first settings saved through Kodi", stage.first_settings, False),
            ("stream address too long for Kodi", stage.address_too_long, False)]
