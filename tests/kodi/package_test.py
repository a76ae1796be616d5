"""The Kodi 20 zip: one folder as Kodi's "Install from zip file" takes it, the imports of the
headers built against, and every library that the add-on needs either in the zip or brought by
Kodi's own package.

    package_test.py ZIP VERSIONS_H
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

ZIP, VERSIONS_H = sys.argv[1], sys.argv[2]
FOLDER = "pvr.tavrotv/"
# The API parts whose headers the front end includes.
USED = ["ADDON_GLOBAL_VERSION_MAIN", "ADDON_GLOBAL_VERSION_GENERAL", "ADDON_INSTANCE_VERSION_PVR"]


def needed(library):
    """The DT_NEEDED entries and the RUNPATH of a shared library, as readelf reads them."""
    dynamic = subprocess.run(["readelf", "-d", library], capture_output=True, text=True,
                             check=True).stdout
    names = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    runpath = re.findall(r"\(RUNPATH\)\s+Library runpath: \[([^\]]+)\]", dynamic)
    return names, runpath


def kodi_packages():
    """Every package that installing Kodi brings, recommendations left out; None without apt."""
    try:
        listing = subprocess.run(
            ["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests",
             "--no-conflicts", "--no-breaks", "--no-replaces", "--no-enhances", "kodi"],
            capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    return {line.split(":")[0] for line in listing.splitlines() if line and not line[0].isspace()}


def owning_package(soname):
    """The package whose file the dynamic loader would take for the name, or None."""
    cache = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True, check=True).stdout
    for line in cache.splitlines():
        parts = line.strip().split(" => ")
        if len(parts) == 2 and parts[0].split(" ")[0] == soname and "x86-64" in parts[0]:
            owner = subprocess.run(["dpkg", "-S", os.path.realpath(parts[1])],
                                   capture_output=True, text=True)
            if owner.returncode == 0:
                return owner.stdout.split(":")[0]
            owner = subprocess.run(["dpkg", "-S", parts[1]], capture_output=True, text=True)
            if owner.returncode == 0:
                return owner.stdout.split(":")[0]
    return None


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
        for member in ["addon.xml", "icon.png", "LICENSE.txt", "LICENSE.jsoncpp.txt",
                       "resources/settings.xml",
                       "resources/language/resource.language.en_gb/strings.po"]:
            self.assertIn(FOLDER + member, self.names)
        self.assertEqual(self.addon.get("id"), "pvr.tavrotv")

    def test_imports_are_the_headers_versions(self):
        with open(VERSIONS_H) as file:
            text = file.read()

        def value(name):
            return re.search(r'#define %s +"([^"]+)"' % name, text).group(1)

        expected = {value(api + "_XML_ID"): (value(api + "_MIN"), value(api)) for api in USED}
        imports = {i.get("addon"): (i.get("minversion"), i.get("version"))
                   for i in self.addon.find("requires").findall("import")}
        self.assertEqual(imports, expected)

    def test_extension_names_the_library_for_linux(self):
        extension = self.addon.find("extension[@point='kodi.pvrclient']")
        self.assertIsNotNone(extension)
        library = extension.get("library_linux")
        self.assertIn(FOLDER + library, self.names)
        metadata = self.addon.find("extension[@point='xbmc.addon.metadata']")
        self.assertEqual(metadata.findtext("platform"), "linux")

    def test_settings_are_kodi_20s_with_the_password_hidden(self):
        settings = ElementTree.parse(os.path.join(self.folder, "resources", "settings.xml"))
        self.assertEqual(settings.getroot().get("version"), "1")
        found = {s.get("id"): s for s in settings.iter("setting")}
        self.assertEqual(set(found), {"login", "password"})
        self.assertEqual(found["password"].findtext("control/hidden"), "true")
        self.assertIsNone(found["login"].find("control/hidden"))

    def test_every_library_needed_is_carried_or_comes_with_kodi(self):
        packages = kodi_packages()
        if packages is None:
            self.skipTest("no apt-cache to tell what Kodi's package brings")
        carried = {os.path.basename(n) for n in self.names if ".so" in os.path.basename(n)}
        libraries = [os.path.join(self.folder, name) for name in carried]
        missing = []
        for library in libraries:
            names, _ = needed(library)
            for name in names:
                if name in carried:
                    continue
                owner = owning_package(name)
                if owner is None or owner not in packages:
                    missing.append(f"{os.path.basename(library)} needs {name} ({owner})")
        self.assertEqual(missing, [])
        self.assertIn("libjsoncpp.so.25", carried)

    def test_the_carried_jsoncpp_is_found_beside_the_library(self):
        _, runpath = needed(os.path.join(self.folder, "pvr.tavrotv.so"))
        self.assertEqual(runpath, ["$ORIGIN"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
