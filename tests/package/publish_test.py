"""scripts/publish.py against a table of repository folders: what it publishes, and each case
that would break a user's Kodi refused with its own line and nothing written.

    publish_test.py PUBLISH-SCRIPT
"""
import hashlib
import os
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

PUBLISH = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
ADDON = "pvr.tavrotv"

ADDON_XML = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<addon id="{id}" version="{version}" name="Test" provider-name="tests">
  <extension point="xbmc.addon.metadata"><platform>linux</platform></extension>
</addon>
"""


def elf_header(machine):
    """The first bytes of a 64-bit ELF library for the CPU: what tells one build from another."""
    return b"\x7fELF\x02\x01\x01" + bytes(11) + machine.to_bytes(2, "little") + bytes(44)


def make_zip(folder, version, addon_id=ADDON, machine=62, note="", when=None):
    """A zip as the build makes it: one folder ID/ with its addon.xml and a library, its files
    dated when (now if None)."""
    path = os.path.join(folder, f"{addon_id}-{version}{note}.zip")
    when = when or time.localtime()[:6]
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in [("addon.xml", ADDON_XML.format(id=addon_id, version=version)),
                           (f"{addon_id}.so", elf_header(machine) + note.encode())]:
            archive.writestr(zipfile.ZipInfo(f"{addon_id}/{name}", when), data)
    return path


def run(folder, *zips):
    return subprocess.run([sys.executable, PUBLISH, folder, *zips], capture_output=True,
                          text=True)


def snapshot(folder):
    files = {}
    for where, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(where, name), "rb") as file:
                files[os.path.relpath(os.path.join(where, name), folder)] = file.read()
    return files


def first_word(path):
    with open(path) as file:
        return file.read().split()[0]


# Spoilers of a folder that holds 0.1.9: each leaves what Kodi would meet broken.
def stale_md5(repo, _):
    with open(os.path.join(repo, "addons.xml"), "a") as file:
        file.write("<!-- edited by hand -->\n")


def stale_sha256(repo, _):
    with open(os.path.join(repo, ADDON, f"{ADDON}-0.1.9.zip.sha256"), "w") as file:
        file.write("0" * 64 + "\n")


def zip_of_another_version(repo, work):
    """The zip published as 0.1.9 is in truth 0.1.8, with a sha256 that matches it."""
    target = os.path.join(repo, ADDON, f"{ADDON}-0.1.9.zip")
    os.replace(make_zip(work, "0.1.8"), target)
    with open(target, "rb") as file:
        data = file.read()
    with open(target + ".sha256", "w") as file:
        file.write(hashlib.sha256(data).hexdigest() + "\n")


def missing_zip(repo, _):
    os.remove(os.path.join(repo, ADDON, f"{ADDON}-0.1.9.zip"))


class PublishTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tavro-publish-")
        self.repo = os.path.join(self.work, "served", "x86_64")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.work], check=True)

    def published_0_1_9(self):
        answer = run(self.repo, make_zip(self.work, "0.1.9"))
        self.assertEqual(answer.returncode, 0, answer.stderr)

    def assert_consistent(self, versions):
        """The folder as Kodi reads it: addons.xml's .md5, each zip's .sha256, the versions."""
        with open(os.path.join(self.repo, "addons.xml"), "rb") as file:
            index = file.read()
        self.assertEqual(first_word(os.path.join(self.repo, "addons.xml.md5")),
                         hashlib.md5(index).hexdigest())
        for addon_id, version in versions.items():
            self.assertIn(f'id="{addon_id}" version="{version}"', index.decode())
            zip_path = os.path.join(self.repo, addon_id, f"{addon_id}-{version}.zip")
            with open(zip_path, "rb") as file:
                self.assertEqual(first_word(zip_path + ".sha256"),
                                 hashlib.sha256(file.read()).hexdigest())
        self.assertEqual(index.decode().count("<addon "), len(versions))

    def test_versions_that_go_up_are_published(self):
        """Versions compare number by number: 0.1.10 comes after 0.1.9."""
        self.published_0_1_9()
        self.assert_consistent({ADDON: "0.1.9"})
        repository = make_zip(self.work, "1.0.0", addon_id="repository.tavrotv")
        answer = run(self.repo, make_zip(self.work, "0.1.10"), repository)
        self.assertEqual(answer.returncode, 0, answer.stderr)
        self.assert_consistent({ADDON: "0.1.10", "repository.tavrotv": "1.0.0"})

    def test_the_same_files_again_change_nothing(self):
        """A build made anew gives the same files other times in the zip, and other bytes."""
        self.published_0_1_9()
        before = snapshot(self.repo)
        for when in [None, (2030, 1, 1, 0, 0, 0)]:
            again = make_zip(self.work, "0.1.9", note="", when=when)
            answer = run(self.repo, again)
            self.assertEqual(answer.returncode, 0, answer.stderr)
            self.assertIn("already published", answer.stdout)
            self.assertEqual(snapshot(self.repo), before)

    def test_what_would_break_users_is_refused_and_nothing_written(self):
        # (case, versions published before, how the folder is spoilt then, the zip published:
        # version, ELF machine and a note that changes its bytes, the refusal's words)
        cases = [
            ("a lower version", ["0.1.9"], None, ("0.1.8", 62, ""),
             "pvr.tavrotv 0.1.8 is not above the published 0.1.9"),
            ("0.1.9 after 0.1.10, by number", ["0.1.9", "0.1.10"], None, ("0.1.9", 62, ""),
             "pvr.tavrotv 0.1.9 is not above the published 0.1.10"),
            ("the same version, other bytes", ["0.1.9"], None, ("0.1.9", 62, "-rebuilt"),
             "pvr.tavrotv 0.1.9 is not above the published 0.1.9"),
            ("a stale addons.xml.md5", ["0.1.9"], stale_md5, ("0.2.0", 62, ""),
             "addons.xml.md5 is stale"),
            ("a stale zip .sha256", ["0.1.9"], stale_sha256, ("0.2.0", 62, ""),
             "pvr.tavrotv-0.1.9.zip.sha256 is stale"),
            ("addons.xml's version not the zip's own", ["0.1.9"], zip_of_another_version,
             ("0.2.0", 62, ""), "lists pvr.tavrotv 0.1.9, but the zip's own addon.xml says 0.1.8"),
            ("a zip listed but missing", ["0.1.9"], missing_zip, ("0.2.0", 62, ""),
             "pvr.tavrotv-0.1.9.zip is missing"),
            ("a library of another CPU", [], None, ("0.2.0", 183, ""),
             "built for ELF machine 183, not for this folder's x86_64"),
        ]
        for name, published, spoil, (version, machine, note), refusal in cases:
            with self.subTest(name):
                self.setUp()
                for earlier in published:
                    answer = run(self.repo, make_zip(self.work, earlier))
                    self.assertEqual(answer.returncode, 0, answer.stderr)
                if spoil:
                    spoil(self.repo, self.work)
                before = snapshot(self.repo)
                answer = run(self.repo, make_zip(self.work, version, machine=machine, note=note))
                self.assertEqual(answer.returncode, 1, answer.stdout)
                self.assertIn("publish.py: refused: ", answer.stderr)
                self.assertIn(refusal, answer.stderr)
                self.assertEqual(answer.stderr.count("\n"), 1, answer.stderr)
                self.assertEqual(snapshot(self.repo), before)


if __name__ == "__main__":
    unittest.main()
