"""Kodi stage cases of several accounts: one instance of the add-on for each of its configurations
in Kodi, each with its own login, client, channels and texts.

Each account's settings are put in the session's home before Kodi starts, as Kodi keeps them
(addon_data/pvr.tavrotv/instance-settings-N.xml). cases(ZIP, FAKE) gives them to the stage.
"""
import contextlib
import json
import os
import tempfile

from kodi_session import (ACCOUNT_NAME, REFUSAL, REFUSAL_NOTIFICATION, kodi_with_fake, poll)

# Two subscriptions with channels of their own: the fake serves each account its catalogue.
HOME = {"groups": [{"name": "Home", "channels": [
    {"id": "101", "name": "Home One", "is_video": 1},
    {"id": "102", "name": "Home Two", "is_video": 1}]}]}
COTTAGE = {"groups": [{"name": "Cottage", "channels": [
    {"id": "501", "name": "Cottage One", "is_video": 1}]}]}
COTTAGE_NAME = "Cottage"
# Kodi 20's client id of the add-on's first configuration, the one the add-on had as a whole
# before it had accounts: its stored channels stay with it. Kodi 21 numbers its clients in its
# database, by add-on and configuration, and gives the first configuration a client of its own.
CLIENT_ID_BEFORE_ACCOUNTS = 2138209605


def channels_by_client(session):
    """Kodi's TV channels' unique ids by client id, or None while its PVR manager is not ready."""
    try:
        answer = session.rpc.call("PVR.GetChannels", {
            "channelgroupid": "alltv", "properties": ["uniqueid", "clientid"]})
    except AssertionError:
        return None
    found = {}
    for channel in answer.get("channels", []):
        found.setdefault(channel["clientid"], set()).add(channel["uniqueid"])
    return found


def shown_as(session, *expected):
    """Kodi's channels once each client lists exactly one of the sets of unique ids expected."""
    def settled():
        found = channels_by_client(session)
        return found if found and sorted(map(sorted, found.values())) == sorted(
            map(sorted, expected)) else None
    return poll(f"TV channels {[sorted(ids) for ids in expected]}, one client each", settled)


def sign_ins(fake, login):
    """The fake's sign-ins with the login, from its request log."""
    with open(fake.log_path, encoding="utf-8", errors="replace") as log:
        return sum(1 for line in log if line.startswith("login ") and f" login={login} " in line)


def account_line(session, name, text):
    """Whether Kodi's log has a line of the add-on's, headed by the account's name, with text."""
    return any(f"pvr.tavrotv: [{name}] " in line and text in line
               for line in session.log().splitlines())


class Accounts:
    """The build's zip and fake, for the cases of several accounts."""

    def __init__(self, zip_path, fake_binary):
        self.zip = zip_path
        self.fake_binary = fake_binary

    @contextlib.contextmanager
    def cottage_catalogue(self):
        """The fake's options that give the account "two" the catalogue COTTAGE, from a file that
        lasts as long as the context."""
        with tempfile.TemporaryDirectory(prefix="tavro-accounts-") as folder:
            path = os.path.join(folder, "cottage.json")
            with open(path, "w", encoding="utf-8") as file:
                json.dump(COTTAGE, file)
            yield ["--account", "demo:demo", "--account", "two:two",
                   "--account-catalogue", f"two:{path}"]

    def two_accounts(self):
        """Two accounts on one service that keeps one session per account: each signs in once
        and Kodi lists each one's channels under a client of its own."""
        with self.cottage_catalogue() as options, kodi_with_fake(
                self.zip, self.fake_binary, HOME, "--one-session-per-account", *options,
                accounts=[(COTTAGE_NAME, "two", "two")]) as (session, fake, _):
            shown_as(session, {101, 102}, {501})
            for name in (ACCOUNT_NAME, COTTAGE_NAME):
                assert account_line(session, name, "Signed in to Tavro TV"), name
            assert (sign_ins(fake, "demo"), sign_ins(fake, "two")) == (1, 1), fake.requests()
            assert fake.requests().count("channel_list") == 2, fake.requests()

    def one_refused(self):
        """One account's password is wrong: the refusal names that account, and the other
        account's channels come all the same."""
        with kodi_with_fake(self.zip, self.fake_binary, HOME, "--account", "demo:demo",
                            "--account", "two:two",
                            accounts=[(COTTAGE_NAME, "two", "wrong")]) as (session, fake, _):
            shown_as(session, {101, 102})
            poll("the refusal of the account Cottage",
                 lambda: account_line(session, COTTAGE_NAME, REFUSAL))
            poll("the refusal's notification",
                 lambda: REFUSAL_NOTIFICATION in session.log(), timeout=10)
            assert not account_line(session, ACCOUNT_NAME, REFUSAL)
            assert (sign_ins(fake, "demo"), sign_ins(fake, "two")) == (1, 1), fake.requests()

    def same_login(self):
        """Two accounts with one login would sign each other out: the second does not sign in,
        and says why, naming the first."""
        with kodi_with_fake(self.zip, self.fake_binary, HOME, "--one-session-per-account",
                            accounts=[(COTTAGE_NAME, "demo", "demo")]) as (session, fake, _):
            shown_as(session, {101, 102})
            poll("the notice of the same login", lambda: any(
                "signs in with the same login" in line for line in session.log().splitlines()))
            log = session.log()
            told = [line for line in log.splitlines() if "signs in with the same login" in line]
            assert any(f'"{ACCOUNT_NAME}"' in line or f'"{COTTAGE_NAME}"' in line
                       for line in told), told
            assert sign_ins(fake, "demo") == 1, fake.requests()

    def upgrade(self):
        """An add-on of before accounts, whose settings.xml holds the login and password: its
        first account takes them over and signs in once; in Kodi 20 it keeps the client id of
        then."""
        with kodi_with_fake(self.zip, self.fake_binary, HOME,
                            old_settings=True) as (session, fake, _):
            found = shown_as(session, {101, 102})
            version = session.rpc.call("Application.GetProperties",
                                       {"properties": ["version"]})["version"]
            if version["major"] == 20:
                assert list(found) == [CLIENT_ID_BEFORE_ACCOUNTS], found
            assert sign_ins(fake, "demo") == 1, fake.requests()
            status = session.quit()
            assert status == 0, f"Kodi quit with status {status}"
            with open(os.path.join(session.settings, "instance-settings-1.xml")) as file:
                kept = file.read()
            assert '<setting id="login">demo</setting>' in kept, kept
            assert not os.path.exists(os.path.join(session.settings, "settings.xml"))


def cases(zip_path, fake_binary):
    """The stage's rows: name, case, and whether the case is expected to fail for now."""
    accounts = Accounts(zip_path, fake_binary)
    return [("two accounts, each its own channels", accounts.two_accounts, False),
            ("one account refused, the other goes on", accounts.one_refused, False),
            ("two accounts with one login", accounts.same_login, False),
            ("upgrade from the add-on-wide settings", accounts.upgrade, False)]
