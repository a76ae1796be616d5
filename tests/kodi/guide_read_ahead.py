"""The stage's case of the guide's read-ahead: a pass of Kodi's guide calls answered from it."""
import re

from kodi_session import kodi_with_fake, poll

PASS_LINE = re.compile(r"Kodi's guide pass: (\d+) of (\d+) calls answered from the read-ahead")


def catalogue(tv=40, radio=4):
    """TV channels in two groups whose ids are not in the catalogue's order, and a radio group."""
    ids = [1000 + (i * 7) % tv for i in range(tv)]
    groups = [{"name": f"Group {g}", "channels": [
        {"id": str(uid), "name": f"Channel {uid}", "icon": "", "is_video": 1}
        for uid in ids[g * tv // 2:(g + 1) * tv // 2]]} for g in range(2)]
    groups.append({"name": "Radio", "channels": [
        {"id": str(2000 + r), "name": f"Radio {r}", "icon": "", "is_video": 0}
        for r in range(radio)]})
    return {"groups": groups}, tv + radio


def dates_asked(fake):
    """Each (channel, date) of the fake's epg requests, with how often it was asked."""
    asked = {}
    with open(fake.log_path, encoding="utf-8", errors="replace") as log:
        for line in log:
            words = line.split()
            if words and words[0] == "epg":
                values = dict(word.split("=", 1) for word in words[1:] if "=" in word)
                key = (values.get("cid"), values.get("day"))
                asked[key] = asked.get(key, 0) + 1
    return asked


def cases(zip_path, fake_binary):
    """The stage's rows: name, case, and whether the case is expected to fail for now."""

    def guide_read_ahead():
        """Kodi's first guide pass, each date answered 20 ms late as over a line: its calls after
        the first two are answered largely from the read-ahead, as the add-on's line of the pass
        tells, and the fake never saw a channel's date asked twice."""
        channels, count = catalogue()
        with kodi_with_fake(zip_path, fake_binary, channels, "--delay", "epg:20") as (
                session, fake, _):
            found = poll("the guide pass's line", lambda: PASS_LINE.search(session.log()),
                         timeout=60)
            answered, asked = int(found.group(1)), int(found.group(2))
            print(f"kodi: guide pass: {answered} of {asked} calls from the read-ahead")
            assert asked == count, f"{asked} calls in the pass, not {count}"
            assert answered >= asked * 3 // 4, f"only {answered} of {asked} from the read-ahead"
            twice = {key: times for key, times in dates_asked(fake).items() if times > 1}
            assert not twice, f"dates asked more than once: {twice}"
            errors = [line for line in session.log().splitlines()
                      if "returned an error" in line and "pvr.tavrotv" in line]
            assert not errors, "\n".join(errors)

    return [("guide pass from the read-ahead", guide_read_ahead, False)]
