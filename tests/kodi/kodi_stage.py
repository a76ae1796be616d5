"""The Kodi add-on inside a real Kodi, asserted through Kodi's own JSON-RPC.

    kodi_stage.py --zip ZIP --fake FAKE-BINARY [--root ROOT] [--kodi KODI-BIN] [--cases LIST]

Runs its cases against the fake service (FAKE-BINARY, run on this machine): a subscriber's
session (channels, groups, guide, a tune, an expiring session, a clean quit), a catalogue at
scale, a wrong password, a service that comes up only after Kodi, a start over a slow line, the
cases of misbehaving_service.py (a service that fails for a while, the settings, channel
numbers, an address too long for Kodi), those of worse_day.py (quits while the service
trickles or stalls, a catalogue whose connection drops, a password changed while Kodi runs), the
guide's read-ahead, languages.py's (the refusal shown in the language Kodi is switched to),
tune_notices.py's (a tune's stream opened once, failed tunes that say why) and that of
repository_update.py (the add-on installed from its repository, and updated from it while
Kodi runs), accounts.py's (several accounts) and the table of watching.py (real streams tuned,
zapped, and dead).
KODI-BIN is the machine's Kodi by default; with --root it is a path inside ROOT, and Kodi and
Xvfb run through chroot ROOT with their home inside it, in the caller's network namespace. LIST
(default: $TAVRO_KODI_CASES, or every case) names the cases to run by their functions,
comma-separated, e.g. subscriber_session,quiet_start. Prints one line per case; the exit
status is 1 when a case failed, 2 for a case that does not exist.
"""
import argparse
import json
import os
import signal
import socket
import sys
import tempfile
import time
import traceback
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kodi_session import (KODI_BIN, REFUSAL, REFUSAL_NOTIFICATION, Fake, Kodi,  # noqa: E402
                          KodiSession, kodi_with_fake, poll, use_kodi)
import misbehaving_service  # noqa: E402
import worse_day  # noqa: E402
import guide_read_ahead  # noqa: E402
import languages  # noqa: E402
import tune_notices  # noqa: E402
import repository_update  # noqa: E402
import accounts  # noqa: E402
import watching  # noqa: E402


def arguments():
    parser = argparse.ArgumentParser(description="The Kodi add-on's zip inside a real Kodi.")
    parser.add_argument("--zip", required=True, help="the add-on's Kodi zip")
    parser.add_argument("--fake", required=True, help="the fake service's binary")
    parser.add_argument("--root", help="a Debian root whose Kodi runs through chroot")
    parser.add_argument("--kodi", default=KODI_BIN, help="Kodi's binary (inside ROOT if given)")
    parser.add_argument("--cases", default=os.environ.get("TAVRO_KODI_CASES", ""),
                        help="the cases to run, by their functions' names, comma-separated")
    return parser.parse_args()


ARGUMENTS = arguments()
ZIP = os.path.abspath(ARGUMENTS.zip)
FAKE = os.path.abspath(ARGUMENTS.fake)
use_kodi(Kodi(ARGUMENTS.kodi, ARGUMENTS.root))
CATALOGUE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "catalogue.json")
with open(CATALOGUE, encoding="utf-8") as catalogue_file:
    SUBSCRIBER = json.load(catalogue_file)

# The catalogue of catalogue.json as Kodi must show it.
TV = {101: ("Первый канал", "http://tavro.tv/images/101.png"),
      102: ("Euronews", "https://cdn.example.org/102.png"),
      301: ("Music Box", "http://tavro.tv/images/301.png")}
RADIO = {201: ("Jazz Radio", "http://tavro.tv/images/201.png"), 302: ("Radio Swing", "")}
TV_GROUPS = {"Новости": {101, 102}, "Music": {301}}
RADIO_GROUPS = {"Radio": {201}, "Music": {302}}


def channels(session, kind):
    """Kodi's channels of the kind by unique id, or None while the PVR manager is not ready."""
    try:
        answer = session.rpc.call("PVR.GetChannels", {
            "channelgroupid": "all" + kind, "properties": ["channel", "uniqueid", "icon"]})
    except AssertionError:
        return None
    return {c["uniqueid"]: c for c in answer.get("channels", [])} or None


def icon_address(icon):
    """Kodi hands an icon back wrapped as image://ADDRESS/; the address itself."""
    if icon.startswith("image://"):
        return urllib.parse.unquote(icon[len("image://"):].rstrip("/"))
    return icon


def groups(session, kind):
    answer = session.rpc.call("PVR.GetChannelGroups", {"channeltype": kind})
    found = {}
    for group in answer.get("channelgroups", []):
        details = session.rpc.call("PVR.GetChannelGroupDetails", {
            "channelgroupid": group["channelgroupid"],
            "channels": {"properties": ["uniqueid"]}})["channelgroupdetails"]
        found[group["label"]] = {c["uniqueid"] for c in details.get("channels", [])}
    return found


def check_channels(session, kind, expected):
    shown = poll(f"{kind} channels", lambda: channels(session, kind))
    assert set(shown) == set(expected), f"{kind}: {sorted(shown)} against {sorted(expected)}"
    for uid, (name, icon) in expected.items():
        assert shown[uid]["channel"] == name, shown[uid]
        assert icon_address(shown[uid]["icon"]) == icon, shown[uid]
    return shown


def check_groups(session, kind, expected):
    def settled():
        found = groups(session, kind)
        return found if all(found.get(name) == members for name, members in expected.items()) \
            else None
    try:
        found = poll(f"{kind} groups", settled, timeout=20)
    except AssertionError:
        raise AssertionError(f"{kind} groups: {groups(session, kind)} against {expected}")
    extra = set(found) - set(expected) - {"All channels"}  # Kodi's own group of every channel
    assert not extra, f"{kind}: groups not in the catalogue: {extra}"


def on_air(session, channel_id):
    answer = session.rpc.call("PVR.GetBroadcasts", {
        "channelid": channel_id, "properties": ["title", "starttime", "endtime", "isactive"]})
    broadcasts = answer.get("broadcasts", [])
    return broadcasts if any(b.get("isactive") for b in broadcasts) else None


def addon_errors(log):
    return [line for line in log.splitlines()
            if " error " in line and ("pvr.tavrotv" in line or "Tavro" in line)]


def subscriber_session():
    """Channels, groups, guide and a tune, while the service lets a session live 12 requests."""
    with kodi_with_fake(ZIP, FAKE, SUBSCRIBER, "--expire-after", "12") as (session, fake, _):
        tv = check_channels(session, "tv", TV)
        check_channels(session, "radio", RADIO)
        check_groups(session, "tv", TV_GROUPS)
        check_groups(session, "radio", RADIO_GROUPS)
        # The guide of every channel: more requests than one session lives.
        for uid in TV:
            poll(f"programme on air on channel {uid}",
                 lambda: on_air(session, tv[uid]["channelid"]), timeout=30)
        requests = fake.requests()
        logins = [i for i, name in enumerate(requests) if name == "login"]
        assert len(logins) >= 2, f"no session expired: {requests}"
        assert all(b - a > 1 for a, b in zip(logins, logins[1:])), \
            f"an expiry renewed more than once: {requests}"
        before = len(requests)
        session.rpc.call("Player.Open", {"item": {"channelid": tv[101]["channelid"]}})
        poll("stream fetched by Kodi",
             lambda: "/live/101/index.ts" in fake.requests(), timeout=20)
        # A get_url that met an expiry is asked again once, after one renewal: its own, or that
        # of a guide request of the read-ahead that met the expiry at the same time.
        tune = fake.requests()[before:]
        addresses, logins = tune.count("get_url"), tune.count("login")
        assert addresses == 1 or (addresses == 2 and logins == 1), tune
        assert logins <= 1, tune
        status = session.quit()
        assert status == 0, f"Kodi quit with status {status}"
        errors = addon_errors(session.log())
        assert not errors, "\n".join(errors)


# A catalogue as large as a subscriber's: hundreds of channels in many groups, names in several
# scripts, TV and radio mixed in some groups, and channels listed under two groups.
SCRIPTS = ["Новости", "Ελληνικά", "日本語", "العربية", "Français", "Deutsch", "Español",
           "עברית", "ქართული", "Türkçe", "Polski", "Česky", "中文", "한국어", "हिन्दी"]


def large_catalogue():
    groups = []
    for g, script in enumerate(SCRIPTS * 2):
        kind = ("TV", "Radio", "Mixed")[g % 3]
        channels = []
        for c in range(15):
            uid = 1000 + g * 100 + c
            radio = kind == "Radio" or (kind == "Mixed" and c % 2 == 1)
            channels.append({"id": str(uid), "name": f"{script} {g}·{c} ✓", "icon":
                             f"/logo/{uid}.png", "is_video": not radio})
        groups.append({"name": f"{script} {kind} {g}", "channels": channels})
    # Every fifth group also lists the first channels of the group before it.
    for g in range(5, len(groups), 5):
        groups[g]["channels"] += groups[g - 1]["channels"][:3]
    return {"groups": groups}


def expected_of(catalogue):
    shown = {"tv": {}, "radio": {}}
    members = {"tv": {}, "radio": {}}
    for group in catalogue["groups"]:
        for channel in group["channels"]:
            kind = "tv" if channel["is_video"] else "radio"
            uid = int(channel["id"])
            shown[kind][uid] = (channel["name"], "http://tavro.tv" + channel["icon"])
            members[kind].setdefault(group["name"], set()).add(uid)
    return shown, members


def service_on_air(port, uid):
    """The title that the fake service itself has on air on the channel now."""
    opener = urllib.request.build_opener(urllib.request.ProxyHandler(
        {"http": f"http://127.0.0.1:{port}"}))
    base = "http://api.tavro.tv/v2.0/json/"
    session = json.load(opener.open(base + "login?login=demo&pass=demo", timeout=10))
    opener.addheaders = [("Cookie", f"{session['sid_name']}={session['sid']}")]
    now = time.time()
    for day in (now - 86400, now):
        date = time.strftime("%d%m%y", time.gmtime(day))
        answer = json.load(opener.open(f"{base}epg?cid={uid}&day={date}", timeout=10))
        for programme in answer.get("epg", []):
            if programme["ut_start"] <= now < programme["ut_end"]:
                return programme["progname"]
    return None


def catalogue_at_scale():
    """Hundreds of channels in many groups show name for name, TV and radio apart."""
    catalogue = large_catalogue()
    shown, members = expected_of(catalogue)
    with kodi_with_fake(ZIP, FAKE, catalogue) as (session, fake, _):
        tv = check_channels(session, "tv", shown["tv"])
        check_channels(session, "radio", shown["radio"])
        check_groups(session, "tv", members["tv"])
        check_groups(session, "radio", members["radio"])
        for uid in sorted(shown["tv"])[::60]:
            active = poll(f"programme on air on channel {uid}",
                          lambda: on_air(session, tv[uid]["channelid"]), timeout=30)
            titles = [b["title"] for b in active if b.get("isactive")]
            expected = service_on_air(fake.port, uid)
            assert titles == [expected], (uid, titles, expected)
            assert len(active) > 1, f"channel {uid} has nothing after the programme on air"


def wrong_password():
    with kodi_with_fake(ZIP, FAKE, SUBSCRIBER, password="not the password") as (session, fake, _):
        poll("refusal in Kodi's log", lambda: REFUSAL in session.log())
        poll("notification in Kodi's log", lambda: REFUSAL_NOTIFICATION in session.log(),
             timeout=10)
        time.sleep(2)  # what the PVR manager would have fetched by now
        assert channels(session, "tv") is None, "channels despite a refused sign-in"
        assert session.rpc.call("JSONRPC.Ping") == "pong"
        assert fake.requests().count("login") == 1, fake.requests()
        assert "channel_list" not in fake.requests()


def addon_loads(log, kind):
    """How often Kodi loaded the channels of the kind ("TV" or "radio"), as the add-on tells."""
    return log.count(f"Kodi loads the {kind} channels:")


def quiet_start():
    """A sign-in that answers 0.6 s late, as over a slow line: Kodi's first calls wait for it,
    Kodi's log has no error of the add-on, and Kodi loads each kind's channels once."""
    with kodi_with_fake(ZIP, FAKE, SUBSCRIBER, "--delay", "login:600") as (session, fake, _):
        tv = check_channels(session, "tv", TV)
        check_channels(session, "radio", RADIO)
        # Kodi asks for the guide once its channels are in: a second load, which the sign-in would
        # have asked for, comes long before.
        poll("programme on air on channel 101", lambda: on_air(session, tv[101]["channelid"]))
        log = session.log()
        errors = [line for line in log.splitlines()
                  if "returned an error" in line and "pvr.tavrotv" in line]
        assert not errors, "\n".join(errors)
        loads = {kind: addon_loads(log, kind) for kind in ("TV", "radio")}
        assert loads == {"TV": 1, "radio": 1}, f"Kodi's loads of the channels: {loads}"
        assert fake.requests().count("channel_list") == 1, fake.requests()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def late_service():
    """Kodi starts before the service answers: no refusal, and the channels once it does."""
    port = free_port()
    session = KodiSession(ZIP, port, "demo", "demo")
    fake = None
    try:
        session.start()
        session.enable_addon()
        poll("the add-on's sign-in", lambda: "Tavro TV at" in session.log())
        assert REFUSAL not in session.log(), "a service out of reach taken for a refusal"
        with tempfile.TemporaryDirectory() as work:
            fake = Fake(FAKE, work, "--catalogue", CATALOGUE, "--port", str(port))
            check_channels(session, "tv", TV)
            assert REFUSAL_NOTIFICATION not in session.log()
    finally:
        session.stop()
        if fake:
            fake.stop()


CASES = [("subscriber session", subscriber_session, False),
         ("catalogue at scale", catalogue_at_scale, False),
         ("wrong password", wrong_password, False),
         ("service up after Kodi", late_service, False),
         ("quiet start over a slow line", quiet_start, False)]
CASES += misbehaving_service.cases(ZIP, FAKE)
CASES += worse_day.cases(ZIP, FAKE)
CASES += guide_read_ahead.cases(ZIP, FAKE)
CASES += languages.cases(ZIP, FAKE, SUBSCRIBER)
CASES += tune_notices.cases(ZIP, FAKE)
CASES += repository_update.cases(ZIP, FAKE)
CASES += accounts.cases(ZIP, FAKE)
CASES += watching.cases(ZIP, FAKE)


def chosen(cases, names):
    """The rows of the cases named, in the stage's order; every row when none is named."""
    wanted = [name.strip() for name in names.split(",") if name.strip()]
    known = {case.__name__ for _, case, _ in cases}
    unknown = [name for name in wanted if name not in known]
    if unknown:
        print(f"kodi_stage.py: no case {', '.join(unknown)}; the cases: "
              f"{', '.join(sorted(known))}", file=sys.stderr)
        sys.exit(2)
    return [row for row in cases if not wanted or row[1].__name__ in wanted]


def main():
    # A stop from outside still runs every case's clean-up, which stops what the case started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    signal.signal(signal.SIGHUP, lambda *_: sys.exit(129))
    failed = 0
    for name, case, expected_to_fail in chosen(CASES, ARGUMENTS.cases):
        began = time.monotonic()
        try:
            case()
            outcome = "passed"
            if expected_to_fail:
                outcome, failed = "PASSED though expected to fail: drop the mark", failed + 1
        except Exception as error:  # noqa: BLE001 - every failure of a case is reported
            if expected_to_fail:
                outcome = f"failed as expected ({error})"
            else:
                outcome, failed = "FAILED", failed + 1
                traceback.print_exc()
        print(f"kodi: {name}: {outcome} ({time.monotonic() - began:.0f} s)", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
