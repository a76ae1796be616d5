#!/usr/bin/env python3
"""Adds add-on zips to one architecture's folder of the Kodi repository, as Kodi reads it.

    publish.py FOLDER ZIP...

FOLDER is the architecture's folder that the repository add-on of that architecture reads
(x86_64, aarch64 or armv7l, named so), made if missing. Each ZIP holds one folder ID/ with its
addon.xml; it goes to FOLDER/ID/ID-VERSION.zip with its .sha256, and FOLDER/addons.xml, then its
.md5, are written anew, the .md5 last, as Kodi fetches addons.xml only once its .md5 has changed.

Refused, with a line that says why and nothing written, are what would break the users' Kodi:
a folder whose addons.xml names a version that a zip's own addon.xml does not carry (Kodi
replaces the add-on's files, then cannot load it), whose .md5 or .sha256 is stale (Kodi never
sees the change, or refuses the download), a version not above the one published (Kodi updates
only to a higher one; a zip of the same files again is left as it is), and a zip built for
another CPU.
"""
import hashlib
import os
import re
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

# The CPU that each folder serves, as the ELF header of a library names it (e_machine).
ELF_MACHINES = {"x86_64": 62, "aarch64": 183, "armv7l": 40}


class Refused(Exception):
    pass


def version_key(version, where):
    if not re.fullmatch(r"[0-9]+(\.[0-9]+)*", version or ""):
        raise Refused(f"{where}: version '{version}' is not numbers and dots")
    return tuple(int(part) for part in version.split("."))


def digest(data, kind):
    return hashlib.new(kind, data).hexdigest()


def first_word(path):
    with open(path, encoding="ascii", errors="replace") as file:
        words = file.read().split()
    return words[0] if words else ""


def read_zip(path, arch):
    """The zip's id, version and addon.xml text; refuses a zip that Kodi could not use here."""
    name = os.path.basename(path)
    try:
        archive = zipfile.ZipFile(path)
    except (OSError, zipfile.BadZipFile) as error:
        raise Refused(f"{name}: not a zip ({error})")
    with archive:
        tops = {entry.split("/", 1)[0] for entry in archive.namelist()}
        if len(tops) != 1:
            raise Refused(f"{name}: holds {len(tops)} folders at its root, not one")
        top = tops.pop()
        try:
            text = archive.read(f"{top}/addon.xml").decode("utf-8")
            addon = ET.fromstring(text)
        except (KeyError, ET.ParseError, UnicodeDecodeError) as error:
            raise Refused(f"{name}: no addon.xml that can be read in {top}/ ({error})")
        addon_id, version = addon.get("id"), addon.get("version")
        if addon_id != top:
            raise Refused(f"{name}: its folder {top}/ is not its addon.xml's id {addon_id}")
        version_key(version, name)
        for entry in archive.namelist():
            if entry.endswith(".so") or ".so." in entry:
                machine = int.from_bytes(archive.read(entry)[18:20], "little")
                if machine != ELF_MACHINES.get(arch):
                    raise Refused(f"{name}: {entry} is built for ELF machine {machine}, "
                                  f"not for this folder's {arch}")
        for datadir in addon.iter("datadir"):
            if not (datadir.text or "").rstrip("/").endswith("/" + arch):
                raise Refused(f"{name}: its repository reads {datadir.text}, "
                              f"not this folder's {arch}/")
    return addon_id, version, text


def listed(folder):
    """What FOLDER/addons.xml lists, {id: (version, element)}, after checking the folder whole."""
    index = os.path.join(folder, "addons.xml")
    if not os.path.exists(index):
        return {}
    with open(index, "rb") as file:
        data = file.read()
    if first_word(index + ".md5") != digest(data, "md5"):
        raise Refused(f"{index}.md5 is stale: it is not the md5 of addons.xml")
    entries = {}
    arch = os.path.basename(os.path.abspath(folder))
    for addon in ET.fromstring(data).findall("addon"):
        addon_id, version = addon.get("id"), addon.get("version")
        zip_path = os.path.join(folder, addon_id, f"{addon_id}-{version}.zip")
        if not os.path.exists(zip_path):
            raise Refused(f"addons.xml lists {addon_id} {version}, but {zip_path} is missing")
        with open(zip_path, "rb") as file:
            if first_word(zip_path + ".sha256") != digest(file.read(), "sha256"):
                raise Refused(f"{zip_path}.sha256 is stale: it is not the sha256 of the zip")
        own = read_zip(zip_path, arch)[1]
        if own != version:
            raise Refused(f"addons.xml lists {addon_id} {version}, but the zip's own addon.xml "
                          f"says {own}")
        entries[addon_id] = (version, addon)
    return entries


def same_files(path, published):
    """Whether two zips hold the same files, whatever the times that a new build gives them."""
    if not os.path.exists(published):
        return False
    with zipfile.ZipFile(path) as one, zipfile.ZipFile(published) as other:
        names = sorted(one.namelist())
        return names == sorted(other.namelist()) and \
            all(one.read(name) == other.read(name) for name in names)


def write_file(path, data):
    """Writes through a file beside it, so that a reader sees the old file or the new one."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    handle, temporary = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".publish-")
    with os.fdopen(handle, "wb") as file:
        file.write(data)
    os.chmod(temporary, 0o644)
    os.replace(temporary, path)


def publish(folder, zips):
    """The lines to print of what was published; raises Refused before writing anything."""
    arch = os.path.basename(os.path.abspath(folder))
    if arch not in ELF_MACHINES:
        raise Refused(f"{folder}: a repository folder is named for its CPU: "
                      f"{', '.join(ELF_MACHINES)}")
    entries = listed(folder)
    added, lines = [], []
    for path in zips:
        addon_id, version, text = read_zip(path, arch)
        with open(path, "rb") as file:
            data = file.read()
        target = os.path.join(folder, addon_id, f"{addon_id}-{version}.zip")
        if addon_id in entries:
            published = entries[addon_id][0]
            if version == published and same_files(path, target):
                lines.append(f"{addon_id} {version}: already published, left as it is")
                continue
            if version_key(version, path) <= version_key(published, "addons.xml"):
                raise Refused(f"{addon_id} {version} is not above the published {published}: "
                              f"Kodi would not update to it; raise the version")
        added.append((addon_id, version, text, data, target))
    for addon_id, version, text, data, target in added:
        write_file(target, data)
        write_file(target + ".sha256",
                   f"{digest(data, 'sha256')}  {os.path.basename(target)}\n".encode())
        entries[addon_id] = (version, ET.fromstring(text))
        lines.append(f"{addon_id} {version}: published as {target}")
    if added:
        body = "".join(ET.tostring(entries[key][1], encoding="unicode").strip() + "\n"
                       for key in sorted(entries))
        index = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<addons>\n'
                 + body + "</addons>\n").encode("utf-8")
        write_file(os.path.join(folder, "addons.xml"), index)
        write_file(os.path.join(folder, "addons.xml.md5"),
                   f"{digest(index, 'md5')}  addons.xml\n".encode())
        listed(folder)  # what Kodi will read, checked as a user's Kodi would meet it
    return lines


def main(argv):
    if len(argv) < 3:
        print("usage: publish.py FOLDER ZIP...", file=sys.stderr)
        return 2
    try:
        for line in publish(argv[1], argv[2:]):
            print(f"publish.py: {line}")
    except Refused as why:
        print(f"publish.py: refused: {why}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
