"""One Kodi session under Xvfb with the add-on installed, and the fake service it talks to.

The Kodi is the machine's own, or the one inside a Debian root, which runs through chroot with its
home inside the root; the stage names it once with use_kodi. Every process started here is
stopped by its PID when the session ends, whatever failed.
"""
import collections
import contextlib
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import zipfile

KODI_BIN = "/usr/lib/x86_64-linux-gnu/kodi/kodi.bin"
ROOT_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
# A Kodi emulated by qemu-user runs several times slower; its caller stretches every bound by this
# factor. A bound only guards against a hang, so a larger one costs a failing run alone.
BOUNDS_FACTOR = float(os.environ.get("TAVRO_KODI_BOUNDS_FACTOR", "1"))


class Kodi:
    """A Kodi binary, and the root it runs in through chroot (None: the machine's own)."""

    def __init__(self, binary=KODI_BIN, root=None):
        self.binary = binary
        self.root = os.path.abspath(root) if root else None

    def command(self, *argv):
        return ["chroot", self.root, *argv] if self.root else list(argv)

    def make_home(self):
        """A fresh home that this Kodi sees: its path here, and its path as Kodi sees it."""
        here = tempfile.mkdtemp(prefix="tavro-kodi-",
                                dir=os.path.join(self.root, "tmp") if self.root else None)
        return here, ("/" + os.path.relpath(here, self.root)) if self.root else here


_kodi = Kodi()


def use_kodi(kodi):
    """The Kodi that every session from now on runs."""
    global _kodi
    _kodi = kodi


def poll(what, probe, timeout=30.0, interval=0.25):
    """The first true answer of probe within the timeout; fails naming what was awaited."""
    timeout *= BOUNDS_FACTOR
    deadline = time.monotonic() + timeout
    while True:
        answer = probe()
        if answer:
            return answer
        if time.monotonic() > deadline:
            raise AssertionError(f"no {what} within {timeout:.0f} s")
        time.sleep(interval)


class JsonRpc:
    """Kodi's JSON-RPC over TCP, on one connection kept open: one object per request, answers told
    apart by their id. The notifications that Kodi sends on it meanwhile are kept, in the order
    they came, until a case takes them (take_notifications, await_notification)."""

    def __init__(self, port=9090):
        self.port = port
        self.sock = None
        self.buffer = ""
        self.next_id = 0
        self.notifications = collections.deque()

    def connect(self):
        self.buffer = ""  # what a Kodi of an earlier run left unread
        self.notifications.clear()
        try:
            self.sock = socket.create_connection(("127.0.0.1", self.port), timeout=2)
            return True
        except OSError:
            return False

    def _read(self, what, deadline):
        """The next object that Kodi sent; None once the deadline has passed."""
        decoder = json.JSONDecoder()
        while True:
            self.buffer = self.buffer.lstrip()
            try:
                message, end = decoder.raw_decode(self.buffer)
                self.buffer = self.buffer[end:]
                return message
            except json.JSONDecodeError:
                pass
            if time.monotonic() > deadline:
                return None
            self.sock.settimeout(max(0.05, deadline - time.monotonic()))
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                continue
            if not chunk:
                raise AssertionError(f"{what}: Kodi closed the connection")
            self.buffer += chunk.decode("utf-8", "replace")

    def _keep(self, message):
        if "method" in message and "id" not in message:
            message["received"] = time.monotonic()
            self.notifications.append(message)

    def call(self, method, params=None, timeout=20.0):
        self.next_id += 1
        request = {"jsonrpc": "2.0", "id": self.next_id, "method": method}
        if params is not None:
            request["params"] = params
        self.sock.sendall(json.dumps(request).encode())
        timeout *= BOUNDS_FACTOR
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read(method, deadline)
            if answer is None:
                raise AssertionError(f"{method}: no answer within {timeout:.0f} s")
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise AssertionError(f"{method}: {answer['error']}")
                return answer["result"]
            self._keep(answer)  # a notification, or an older answer, which is dropped

    def take_notifications(self):
        """The notifications kept so far, each with the monotonic time it was read at; the queue is
        empty after."""
        taken = list(self.notifications)
        self.notifications.clear()
        return taken

    def await_notification(self, matches, timeout):
        """Reads what Kodi sends until a kept notification matches, for at most timeout seconds
        (unstretched: the caller's bound is the measure). Every notification read stays kept;
        the one that matched, or None."""
        deadline = time.monotonic() + timeout
        seen = 0
        while True:
            for message in list(self.notifications)[seen:]:
                if matches(message):
                    return message
            seen = len(self.notifications)
            message = self._read("waiting for a notification", deadline)
            if message is None:
                return None
            self._keep(message)

    def close(self):
        if self.sock:
            self.sock.close()
            self.sock = None


class Fake:
    """The fake Tavro service on a free loopback port; its request log is kept in a file."""

    def __init__(self, binary, workdir, *args):
        self.log_path = os.path.join(workdir, "fake.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen([binary, "--port", "0", *args], stdout=subprocess.PIPE,
                                        stderr=self.log, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("port="):
            raise AssertionError(f"the fake service did not start: {line!r}")
        self.port = int(line.strip().split("=")[1])

    def lines(self):
        """The log's lines: a request's function or path, its query values, cookie and size."""
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return [line.rstrip("\n") for line in log if line.strip()]

    def requests(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return [line.split(" ", 1)[0] for line in log if line.strip()]

    def stop(self):
        stop_process(self.process)
        self.log.close()


def stop_process(process, grace=10.0):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


# The add-on-wide settings of the releases before accounts, and one account's as Kodi keeps them.
OLD_SETTINGS = """<settings version="2">
    <setting id="login">{login}</setting>
    <setting id="password">{password}</setting>
</settings>
"""
ACCOUNT_SETTINGS = """<settings version="2">
    <setting id="kodi_addon_instance_name">{name}</setting>
    <setting id="kodi_addon_instance_enabled">true</setting>
    <setting id="login">{login}</setting>
    <setting id="password">{password}</setting>
</settings>
"""
# The name of the account that a session's login and password are given to.
ACCOUNT_NAME = "Home"


def write_private(path, text):
    with open(path, "w") as file:
        file.write(text)
    os.chmod(path, 0o600)


class KodiSession:
    """A throwaway home with the add-on unpacked from its zip, Xvfb, and Kodi pointed at a proxy.

    The home lasts until stop(): start() after quit() runs Kodi again on what it stored, through
    the proxy_port (on proxy_host, loopback unless set) of then. The login and password are the
    first account's, named ACCOUNT_NAME, or with old_settings the add-on-wide settings of the
    releases before accounts; accounts, (name, login, password) each, are the accounts after it.
    A login of None leaves the add-on's settings as a fresh install has them: none.
    A zip_path of None puts no add-on in the home, for a case that installs it through Kodi;
    no_proxy, when set before start(), names the hosts that Kodi reaches without the proxy.
    """

    def __init__(self, zip_path, proxy_port, login, password, accounts=(), old_settings=False):
        self.target = _kodi
        self.home, self.home_seen = self.target.make_home()
        self.processes = []
        self.rpc = JsonRpc()
        kodi = os.path.join(self.home, ".kodi")
        if zip_path:
            with zipfile.ZipFile(zip_path) as archive:
                archive.extractall(os.path.join(kodi, "addons"))
            library = os.path.join(kodi, "addons", "pvr.tavrotv", "pvr.tavrotv.so")
            os.chmod(library, 0o755)
        settings = os.path.join(kodi, "userdata", "addon_data", "pvr.tavrotv")
        os.makedirs(settings)
        if login is not None and old_settings:
            write_private(os.path.join(settings, "settings.xml"),
                          OLD_SETTINGS.format(login=login, password=password))
        elif login is not None:
            accounts = [(ACCOUNT_NAME, login, password), *accounts]
        for number, (name, account_login, account_password) in enumerate(accounts, 1):
            write_private(os.path.join(settings, f"instance-settings-{number}.xml"),
                          ACCOUNT_SETTINGS.format(name=name, login=account_login,
                                                  password=account_password))
        self.settings = settings
        # Debug logging: Kodi writes a queued notification's text to its log only then.
        with open(os.path.join(kodi, "userdata", "advancedsettings.xml"), "w") as file:
            file.write("<advancedsettings><loglevel>1</loglevel></advancedsettings>\n")
        # Kodi 21's sound libraries make a runtime folder in /tmp unless XDG_RUNTIME_DIR names one.
        os.mkdir(os.path.join(self.home, "runtime"), 0o700)
        with open(os.path.join(self.home, ".asoundrc"), "w") as file:
            file.write("pcm.!default { type null }\n")
        self.log_path = os.path.join(kodi, "temp", "kodi.log")
        self.proxy_port = proxy_port
        self.proxy_host = "127.0.0.1"
        self.no_proxy = ""  # the hosts that Kodi reaches directly, not through the proxy

    def start(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(self.target.command("Xvfb", "-displayfd", str(write_end),
                                                    "-nolisten", "tcp", "-screen", "0",
                                                    "1280x720x24"), pass_fds=[write_end],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        if not display:
            raise AssertionError("Xvfb did not start")
        # A root's Kodi gets the root's own PATH, not this machine's.
        path = ROOT_PATH if self.target.root else os.environ.get("PATH", "/usr/bin:/bin")
        env = {"HOME": self.home_seen, "PATH": path,
               "XDG_RUNTIME_DIR": os.path.join(self.home_seen, "runtime"),
               "DISPLAY": ":" + display, "LIBGL_ALWAYS_SOFTWARE": "1",
               "http_proxy": f"http://{self.proxy_host}:{self.proxy_port}", "no_proxy": self.no_proxy}
        kodi = subprocess.Popen(self.target.command(self.target.binary, "--windowing=x11"),
                                env=env, cwd=self.home,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(kodi)
        self.kodi = kodi
        poll("answer of Kodi's JSON-RPC", self.rpc.connect, timeout=60)
        poll("JSON-RPC ping", lambda: self.rpc.call("JSONRPC.Ping") == "pong")

    def enable_addon(self):
        """An add-on put in by hand starts disabled, behind a dialog that asks about it."""
        self.rpc.call("Addons.SetAddonEnabled", {"addonid": "pvr.tavrotv", "enabled": True})
        self.rpc.call("Input.Back")

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as file:
                return file.read()
        except FileNotFoundError:
            return ""

    def quit(self, timeout=30.0):
        """Application.Quit, and the exit status of Kodi once it has gone.

        The connection stays open until Kodi has gone: Kodi's JSON-RPC server drops a closed
        connection from its list on one thread while another walks that list to send a
        notification, such as the quit's own, and Kodi crashes in CTCPServer::Announce."""
        self.rpc.call("Application.Quit")
        timeout *= BOUNDS_FACTOR
        try:
            return self.kodi.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"Kodi did not quit within {timeout:.0f} s")
        finally:
            self.rpc.close()

    def stop(self):
        self.rpc.close()
        for process in reversed(self.processes):
            stop_process(process)
        shutil.rmtree(self.home, ignore_errors=True)


# What the add-on logs and shows for a refused sign-in, as the cases expect it.
REFUSAL = "refused the sign-in"
REFUSAL_NOTIFICATION = "Login to Tavro TV failed."


def start_fake(fake_binary, work, catalogue, *fake_args):
    """The fake serving the catalogue, with its files and log in the folder work."""
    path = os.path.join(work, "catalogue.json")
    with open(path, "w", encoding="utf-8") as file:
        json.dump(catalogue, file, ensure_ascii=False)
    return Fake(fake_binary, work, "--catalogue", path, *fake_args)


@contextlib.contextmanager
def kodi_with_fake(zip_path, fake_binary, catalogue, *fake_args, login="demo", password="demo",
                   before_start=None, after_enable=None, accounts=(), old_settings=False):
    """The fake serving the catalogue, and Kodi with the add-on enabled against it, both stopped
    after whatever failed; yields the session, the fake and the case's folder. before_start and
    after_enable, when given, are called with the session around Kodi's start."""
    with tempfile.TemporaryDirectory() as work:
        fake = start_fake(fake_binary, work, catalogue, *fake_args)
        session = None
        try:
            session = KodiSession(zip_path, fake.port, login, password, accounts, old_settings)
            if before_start:
                before_start(session)
            session.start()
            session.enable_addon()
            if after_enable:
                after_enable(session)
            yield session, fake, work
        finally:
            if session:
                session.stop()
            fake.stop()
