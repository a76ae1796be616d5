"""The stage's case of the add-on's languages: Kodi switched to German while it runs shows the
add-on's refusal, and its summary, in German."""
import glob
import os
import tempfile
import zipfile

from kodi_session import REFUSAL, KodiSession, poll, start_fake

GERMAN = "resource.language.de_de"
GERMAN_REFUSAL = "Anmeldung bei Tavro TV fehlgeschlagen."
GERMAN_SUMMARY = ("Sender, Programmübersicht und Livestreams von Tavro TV in Kodis TV- und "
                  "Radiobereich")


def add_language(session, language):
    """Debian 12's Kodi carries its languages; Debian 13's has them in its own language repository
    (repository.debian.languages, kodi-data's /usr/share/kodi/language-repo), from which Kodi
    installs the one that the user picks. No JSON-RPC call installs an add-on: its zip is
    unpacked into the home, as Kodi's install does, and enabled once Kodi runs."""
    share = (session.target.root or "/") + "/usr/share/kodi"
    if os.path.isdir(os.path.join(share, "addons", language)):
        return False
    zips = glob.glob(os.path.join(share, "language-repo", language, f"{language}-*.zip"))
    assert len(zips) == 1, f"no one zip of {language} in Kodi's language repository: {zips}"
    with zipfile.ZipFile(zips[0]) as archive:
        archive.extractall(os.path.join(session.home, ".kodi", "addons"))
    return True


def cases(zip_path, fake_binary, catalogue):
    """The stage's rows: name, case, and whether the case is expected to fail for now."""

    def refusal_in_german():
        """Kodi's language switched to German while Kodi runs, before the add-on starts with a
        wrong password: its notification and its summary are the German ones."""
        with tempfile.TemporaryDirectory() as work:
            fake = start_fake(fake_binary, work, catalogue)
            session = KodiSession(zip_path, fake.port, "demo", "not the password")
            try:
                unpacked = add_language(session, GERMAN)
                session.start()
                if unpacked:
                    session.rpc.call("Addons.SetAddonEnabled", {"addonid": GERMAN, "enabled": True})
                session.rpc.call("Settings.SetSettingValue",
                                 {"setting": "locale.language", "value": GERMAN})
                poll("Kodi's German strings",
                     lambda: f"loading {GERMAN} language strings" in session.log())
                assert "could not find or enable language add-on" not in session.log()
                session.enable_addon()
                poll("refusal in Kodi's log", lambda: REFUSAL in session.log())
                poll("German notification in Kodi's log",
                     lambda: GERMAN_REFUSAL in session.log(), timeout=10)
                details = session.rpc.call("Addons.GetAddonDetails", {
                    "addonid": "pvr.tavrotv", "properties": ["summary"]})["addon"]
                assert details["summary"] == GERMAN_SUMMARY, details
            finally:
                session.stop()
                fake.stop()

    return [("refusal in German", refusal_in_german, False)]
