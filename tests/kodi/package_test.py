"""The Kodi zip: one folder as Kodi's "Install from zip file" takes it, and every library that
the add-on needs either in the zip or already loaded by Kodi's own binary; and each language of
the source's LANGUAGE-FOLDER in the zip, with addon.xml's texts for it.

    package_test.py ZIP KODI-BIN LANGUAGE-FOLDER
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

ZIP, KODI_BIN, LANGUAGES = sys.argv[1], sys.argv[2], sys.argv[3]
FOLDER = "pvr.tavrotv/"


def dynamic(library, tag):
    """The values of one tag of a shared library's dynamic section (NEEDED, SONAME, RUNPATH)."""
    section = subprocess.run(["readelf", "-d", library], capture_output=True, text=True,
                             check=True).stdout
    return re.findall(r"\(%s\)\s+[^[]*\[([^\]]+)\]" % tag, section)


def loaded_by(binary):
    """The names of every library that the dynamic loader maps for the binary, as ldd lists them:
    what a library of the add-on finds already there when Kodi loads it."""
    listing = subprocess.run(["ldd", binary], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in listing.split("\n"):
        fields = line.split()
        if len(fields) >= 3 and fields[1] == "=>" and fields[2].startswith("/"):
            names.add(fields[0])
        elif fields and fields[0].startswith("/"):  # the loader itself
            names.add(os.path.basename(fields[0]))
    return names


class KodiZipTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        with zipfile.ZipFile(ZIP) as archive:
            cls.names = archive.namelist()
            archive.extractall(cls.temp.name)
        cls.folder = os.path.join(cls.temp.name, "pvr.tavrotv")
        cls.addon = ElementTree.parse(os.path.join(cls.folder, "addon.xml")).getroot()

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_one_folder_with_what_kodi_reads(self):
        self.assertTrue(all(name.startswith(FOLDER) for name in self.names), self.names)
        for member in ["addon.xml", "icon.png", "changelog.txt", "LICENSE.txt",
                       "LICENSE.jsoncpp.txt", "resources/instance-settings.xml",
                       "resources/language/resource.language.en_gb/strings.po"]:
            self.assertIn(FOLDER + member, self.names)
        # Settings of the add-on as a whole would stand beside each account's in Kodi's dialog.
        self.assertNotIn(FOLDER + "resources/settings.xml", self.names)
        self.assertEqual(self.addon.get("id"), "pvr.tavrotv")

    def test_extension_names_the_library_for_linux(self):
        extension = self.addon.find("extension[@point='kodi.pvrclient']")
        self.assertIsNotNone(extension)
        library = extension.get("library_linux")
        self.assertIn(FOLDER + library, self.names)
        metadata = self.addon.find("extension[@point='xbmc.addon.metadata']")
        self.assertEqual(metadata.findtext("platform"), "linux")

    def test_metadata_has_the_news_of_the_changelog_and_the_addresses(self):
        metadata = self.addon.find("extension[@point='xbmc.addon.metadata']")
        with open(os.path.join(self.folder, "changelog.txt"), encoding="utf-8") as changelog:
            newest = changelog.read().split("\n\n")[0].split("\n")
        self.assertEqual(newest[0], self.addon.get("version"))
        self.assertEqual(metadata.findtext("news"), "\n".join(newest[1:]).strip())
        for tag in ["website", "source"]:
            self.assertRegex(metadata.findtext(tag) or "", r"^https?://[^/]+", tag)

    def test_each_accounts_settings_are_kodi_20s_with_the_password_hidden(self):
        settings = ElementTree.parse(os.path.join(self.folder, "resources",
                                                  "instance-settings.xml"))
        self.assertEqual(settings.getroot().get("version"), "1")
        found = {s.get("id"): s for s in settings.iter("setting")}
        self.assertEqual(set(found), {"login", "password"})
        self.assertEqual(found["password"].findtext("control/hidden"), "true")
        self.assertIsNone(found["login"].find("control/hidden"))

    def test_every_language_carried_with_its_summary_and_description(self):
        metadata = self.addon.find("extension[@point='xbmc.addon.metadata']")
        languages = sorted(os.listdir(LANGUAGES))
        self.assertIn("resource.language.en_gb", languages)
        for folder in languages:
            with self.subTest(folder):
                self.assertIn(f"{FOLDER}resources/language/{folder}/strings.po", self.names)
                # addon.xml names a language as Kodi's locales do: de_DE for
                # resource.language.de_de.
                language, country = folder.rsplit(".", 1)[1].split("_")
                for tag in ["summary", "description", "disclaimer"]:
                    lang = f"{language}_{country.upper()}"
                    self.assertTrue(metadata.findtext(f"{tag}[@lang='{lang}']"), tag)
        carried = {n.split("/")[3] for n in self.names
                   if n.startswith(FOLDER + "resources/language/") and n.endswith("/strings.po")}
        self.assertEqual(sorted(carried), languages)

    def test_every_library_needed_is_carried_or_loaded_by_kodi(self):
        if not os.path.exists(KODI_BIN):
            self.skipTest(f"no Kodi at {KODI_BIN} to tell what it loads")
        loaded = loaded_by(KODI_BIN)
        carried = {os.path.basename(n) for n in self.names if ".so" in os.path.basename(n)}
        missing = [f"{library} needs {name}" for library in sorted(carried)
                   for name in dynamic(os.path.join(self.folder, library), "NEEDED")
                   if name not in carried and name not in loaded]
        self.assertEqual(missing, [])

    def test_the_jsoncpp_needed_is_the_one_carried(self):
        library = os.path.join(self.folder, "pvr.tavrotv.so")
        jsoncpp = [n for n in dynamic(library, "NEEDED") if n.startswith("libjsoncpp.so.")]
        self.assertEqual(len(jsoncpp), 1, dynamic(library, "NEEDED"))
        self.assertIn(FOLDER + jsoncpp[0], self.names)
        self.assertEqual(dynamic(os.path.join(self.folder, jsoncpp[0]), "SONAME"), jsoncpp)

    def test_the_carried_jsoncpp_is_found_beside_the_library(self):
        self.assertEqual(dynamic(os.path.join(self.folder, "pvr.tavrotv.so"), "RUNPATH"),
                         ["$ORIGIN"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
