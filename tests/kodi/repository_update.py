"""The Kodi stage's update case: the add-on installed from our repository, and a newer version
published while Kodi runs.

The repository's folder is served over HTTP from loopback, which Kodi reaches without the fake's
proxy (no_proxy). A second build of the checkout, into the build folder's update-build/, gives
the repository add-on that reads this server and the add-on one version up. Kodi installs the
repository from its zip (unpacked into its home, as "Install from zip file" leaves it), then the
add-on from the repository: InstallAddon asks "Would you like to download this add-on?", and
one press answers it, as no JSON-RPC call installs an add-on. A user of the zip installs it again
from the repository as the README tells: My add-ons, the add-on, "Versions", the repository's
version. Kodi's builtins are run by a script add-on of the stage's own. cases(ZIP, FAKE) gives
it to the stage.
"""
import fcntl
import functools
import http.server
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET
import zipfile

from kodi_session import KodiSession, poll, start_fake
from kodi_settings import YES_NO_DIALOG, current_window, put_script_addon
from misbehaving_service import catalogue_of

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PUBLISH = os.path.join(SOURCE, "scripts", "publish.py")
RUNNER = "script.tavrotv.test.builtin"
REPOSITORY = "repository.tavrotv"
ADDON = "pvr.tavrotv"

RUNNER_SCRIPT = """import sys
import xbmc

xbmc.executebuiltin(sys.argv[1])
"""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *_):
        pass


def cpu_folder(zip_path):
    """The repository folder that the zip's library belongs in: its file name's CPU."""
    return zip_path.rsplit("-linux-", 1)[1][:-len(".zip")]


def next_version(zip_path):
    """The zip's version, and the one a patch above it."""
    with zipfile.ZipFile(zip_path) as archive:
        version = ET.fromstring(archive.read(f"{ADDON}/addon.xml")).get("version")
    parts = version.split(".")
    return version, ".".join(parts[:-1] + [str(int(parts[-1]) + 1)])


def forget_other_checkout(build):
    """A cache that another checkout configured is dropped: CMake refuses a second source."""
    cache = os.path.join(build, "CMakeCache.txt")
    try:
        with open(cache, encoding="utf-8", errors="replace") as file:
            home = next((line.split("=", 1)[1].strip() for line in file
                         if line.startswith("CMAKE_HOME_DIRECTORY:")), None)
    except FileNotFoundError:
        return
    if home and os.path.realpath(home) != os.path.realpath(SOURCE):
        os.remove(cache)
        shutil.rmtree(os.path.join(build, "CMakeFiles"), ignore_errors=True)


def build_update(zip_path, version, address, work):
    """The add-on at version and the repository add-on that reads address, built from the
    checkout and copied into work, as another run may build anew meanwhile; their paths."""
    build = os.path.join(os.path.dirname(os.path.abspath(zip_path)), "update-build")
    os.makedirs(build, exist_ok=True)
    cpu = cpu_folder(zip_path)
    names = [f"pvr.tavrotv-kodi-{version}-linux-{cpu}.zip",
             f"repository.tavrotv-1.0.0-linux-{cpu}.zip"]
    with open(os.path.join(build, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        forget_other_checkout(build)
        subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        "-DTAVRO_BUILD_TESTS=OFF", f"-DTAVRO_ADDON_VERSION={version}",
                        f"-DTAVRO_REPOSITORY_URL={address}"], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, f"-j{os.cpu_count()}", "--target",
                        "kodi-package"], check=True, stdout=subprocess.DEVNULL)
        for name in names:
            shutil.copy(os.path.join(build, name), work)
    return tuple(os.path.join(work, name) for name in names)


def publish(folder, *zips):
    subprocess.run([sys.executable, PUBLISH, folder, *zips], check=True,
                   stdout=subprocess.DEVNULL)


def run_builtin(session, builtin):
    session.rpc.call("Addons.ExecuteAddon", {"addonid": RUNNER, "params": [builtin]})


def installed(session):
    """The add-on's version while Kodi has it installed and enabled, else None."""
    try:
        details = session.rpc.call("Addons.GetAddonDetails", {
            "addonid": ADDON, "properties": ["version", "enabled"]})["addon"]
    except AssertionError:
        return None
    return details["version"] if details["enabled"] else None


def origin(session):
    """Where Kodi's add-on database says that the add-on came from."""
    folder = os.path.join(session.home, ".kodi", "userdata", "Database")
    database = [name for name in os.listdir(folder) if name.startswith("Addons")][0]
    with sqlite3.connect(os.path.join(folder, database)) as connection:
        row = connection.execute("SELECT origin FROM installed WHERE addonID = ?",
                                 (ADDON,)).fetchone()
    return row[0] if row else None


def channel_ids(session):
    try:
        answer = session.rpc.call("PVR.GetChannels", {"channelgroupid": "alltv",
                                                      "properties": ["uniqueid"]})
    except AssertionError:
        return None
    return {c["uniqueid"]: c["channelid"] for c in answer.get("channels", [])} or None


def put_in_home(session, zip_path):
    kodi = os.path.join(session.home, ".kodi", "addons")
    with zipfile.ZipFile(zip_path) as archive:
        archive.extractall(kodi)
    put_script_addon(kodi, RUNNER, "Tavro TV stage: run a builtin",
                     "Runs one of Kodi's builtins for the Kodi stage", RUNNER_SCRIPT)


def enable_found(session, *addons):
    """Add-ons put in the home start disabled, and Kodi asks about some of them at its start, as
    many questions as were not overtaken by the enable: each is closed, until none has come for
    a while."""
    for addon in addons:
        session.rpc.call("Addons.SetAddonEnabled", {"addonid": addon, "enabled": True})
    calm_since = [time.monotonic()]

    def calm():
        if current_window(session) == YES_NO_DIALOG:
            session.rpc.call("Input.Back")
            calm_since[0] = time.monotonic()
        return time.monotonic() - calm_since[0] > 3
    poll("the end of Kodi's questions about the add-ons found", calm, timeout=30)


def install_from_repository(session, served):
    """InstallAddon once the repository has been read, and Yes on Kodi's question."""
    poll("Kodi's read of the repository's addons.xml", lambda: served("addons.xml"), timeout=30)

    def asked():
        if current_window(session) == YES_NO_DIALOG:
            return True
        run_builtin(session, f"InstallAddon({ADDON})")
        return poll_briefly(lambda: current_window(session) == YES_NO_DIALOG)
    poll("Kodi's question whether to download the add-on", asked, timeout=30)
    # The question opens on "No", right of "Yes": the press goes to "Yes", as a user's would.
    session.rpc.call("Input.Left")
    poll("'Yes' focused on Kodi's question", lambda: focused(session) == "Yes", timeout=5)
    session.rpc.call("Input.Select")


def focused(session):
    return session.rpc.call("GUI.GetProperties", {"properties": ["currentcontrol"]})[
        "currentcontrol"]["label"]


def poll_briefly(probe):
    try:
        return poll("a moment", probe, timeout=3, interval=0.2)
    except AssertionError:
        return False


def reinstall_from_repository(session):
    """What a user of the zip does once: My add-ons, the add-on, "Versions", and the version
    that the repository offers."""
    session.rpc.call("GUI.ActivateWindow", {"window": "addonbrowser",
                                            "parameters": ["addons://user/xbmc.pvrclient/"]})
    walk_to(session, "Input.Down", lambda label: label == "Tavro TV PVR Client")
    session.rpc.call("Input.Select")
    walk_to(session, "Input.Right", lambda label: label.startswith("Versions"))
    session.rpc.call("Input.Select")
    walk_to(session, "Input.Down", lambda label: label.startswith("Version "))
    session.rpc.call("Input.Select")


def walk_to(session, move, wanted):
    """Moves the focus until the focused control's label is the one wanted."""
    def there():
        if wanted(focused(session)):
            return True
        session.rpc.call(move)
        return False
    poll(f"the focus moved with {move}", there, timeout=10, interval=0.4)


class Repository:
    """The repository's folder served on loopback, with every path that Kodi asked for."""

    def __init__(self, work):
        self.root = os.path.join(work, "served")
        self.requests = []
        requests = self.requests

        class Handler(QuietHandler):
            def do_GET(self):
                requests.append(self.path)
                super().do_GET()
        self.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=self.root))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.address = f"http://127.0.0.1:{self.server.server_address[1]}/"

    def served(self, name):
        return any(path.endswith(name) for path in self.requests)

    def start_anew(self, folder, *zips):
        """The folder made anew with the zips, for a Kodi that has read nothing of it yet."""
        subprocess.run(["rm", "-rf", self.root], check=True)
        publish(folder, *zips)
        self.requests.clear()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class Update:
    def __init__(self, zip_path, fake_binary):
        self.zip = zip_path
        self.fake_binary = fake_binary

    def update_from_repository(self):
        """The add-on installed from the repository gets the version published while Kodi runs,
        with its settings and channels as they were; and so does a zip's add-on installed again
        from the repository."""
        with tempfile.TemporaryDirectory() as work:
            repository = Repository(work)
            fake = start_fake(self.fake_binary, work, catalogue_of(["One", "Two"]))
            try:
                self.version, self.newer = next_version(self.zip)
                self.newer_zip, repository_zip = build_update(self.zip, self.newer,
                                                              repository.address, work)
                folder = os.path.join(repository.root, cpu_folder(self.zip))
                for from_zip in (False, True):
                    repository.start_anew(folder, repository_zip, self.zip)
                    self.one_user(repository, folder, fake, repository_zip, from_zip)
            finally:
                fake.stop()
                repository.stop()

    def one_user(self, repository, folder, fake, repository_zip, from_zip):
        """A user who installs from the repository, or one of the zip who installs again from it;
        then the newer version is published."""
        session = KodiSession(self.zip if from_zip else None, fake.port, "demo", "demo")
        try:
            session.no_proxy = "127.0.0.1"
            put_in_home(session, repository_zip)
            session.start()
            enable_found(session, *([ADDON] if from_zip else []), REPOSITORY, RUNNER)
            run_builtin(session, "UpdateAddonRepos")
            if from_zip:
                poll("the channels of the zip's add-on", lambda: channel_ids(session))
                assert origin(session) == "", origin(session)
                poll("Kodi's read of the repository's addons.xml",
                     lambda: repository.served("addons.xml"), timeout=30)
                reinstall_from_repository(session)
                poll("the add-on's origin in the repository", lambda: origin(session) ==
                     REPOSITORY, timeout=30)
            else:
                install_from_repository(session, repository.served)
            poll(f"{ADDON} {self.version} installed",
                 lambda: installed(session) == self.version, timeout=30)
            before = poll("the channels of the first version", lambda: channel_ids(session),
                          timeout=30)
            assert origin(session) == REPOSITORY, origin(session)
            settings_path = os.path.join(session.home, ".kodi", "userdata", "addon_data", ADDON,
                                         "instance-settings-1.xml")
            with open(settings_path, "rb") as file:
                settings = file.read()
            sign_ins = fake.requests().count("login")

            publish(folder, self.newer_zip)
            run_builtin(session, "UpdateAddonRepos")
            poll(f"{ADDON} {self.newer} installed", lambda: installed(session) == self.newer,
                 timeout=60)
            poll("a sign-in of the new version",
                 lambda: fake.requests().count("login") > sign_ins, timeout=30)
            after = poll("the channels of the new version", lambda: channel_ids(session))
            assert after == before, f"{after} against {before}"
            with open(settings_path, "rb") as file:
                assert file.read() == settings, "the account's settings changed with the update"
            # Kodi 20.1 logs each update check of an add-on with its origin; 21.2 only with the
            # add-ons' component logging on.
            checks = [line for line in session.log().splitlines()
                      if f"update check: addonID = {ADDON} " in line]
            assert all(f"Origin = {REPOSITORY} " in line for line in checks[-1:]), checks
            assert repository.served(f"{ADDON}-{self.newer}.zip.sha256"), repository.requests
        finally:
            session.stop()


def cases(zip_path, fake_binary):
    update = Update(zip_path, fake_binary)
    return [("update from the repository while Kodi runs", update.update_from_repository,
             False)]
