"""The Kodi add-on's translations against its English strings: every language has every string
of the English file, a text for it, the English text it translates as it is now, and the same
placeholders ("%s", "%d") in the same order, which the add-on fills in that order.

    strings_test.py LANGUAGE-FOLDER
"""
import os
import re
import sys
import unittest

LANGUAGES = sys.argv[1]
ENGLISH = "resource.language.en_gb"
ENTRY = re.compile(r'^msgctxt "#(\d+)"\nmsgid "((?:[^"\\]|\\.)*)"\nmsgstr "((?:[^"\\]|\\.)*)"$',
                   re.MULTILINE)
PLACEHOLDER = re.compile(r"%[%sd]")


def strings(folder):
    """The file's strings by id: (English text, translation), as written in the file."""
    with open(os.path.join(LANGUAGES, folder, "strings.po"), encoding="utf-8") as file:
        text = file.read()
    found = {}
    for match in ENTRY.finditer(text):
        assert match.group(1) not in found, f"{folder}: #{match.group(1)} twice"
        found[match.group(1)] = (match.group(2), match.group(3))
    # A string that the pattern did not read, as Kodi would not either.
    assert text.count("msgctxt ") == len(found), f"{folder}: a string not in Kodi's form"
    return found


def placeholders(text):
    return [p for p in PLACEHOLDER.findall(text) if p != "%%"]


class StringsTest(unittest.TestCase):
    def test_every_language_translates_every_english_string(self):
        english = strings(ENGLISH)
        self.assertTrue(english)
        others = sorted(f for f in os.listdir(LANGUAGES) if f != ENGLISH)
        self.assertTrue(others, "no translations")
        for folder in others:
            translated = strings(folder)
            with self.subTest(folder):
                self.assertEqual(sorted(translated), sorted(english))
                for key, (source, text) in english.items():
                    self.assertEqual(translated[key][0], source, f"#{key}: an older English text")
                    self.assertTrue(translated[key][1], f"#{key}: no translation")
                    self.assertEqual(placeholders(translated[key][1]), placeholders(source),
                                     f"#{key}: {translated[key][1]!r}")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
