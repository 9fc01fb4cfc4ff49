#!/usr/bin/env python3
"""The NSIS include and install-log under a Japanese locale (ANSI code page
932): kanji names whose second byte is 0x5C, a backslash's byte, are logged,
checked and removed by characters, keys and folder included."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import installer_e2e as e2e  # noqa: E402

HYOKEISAN = "\u8868\u8a08\u7b97"   # 0x95 0x5C 0x8C 0x76 0x8E 0x5A in 932


class KanjiNames(winetest.WineTestCase):
    def test_kanji_names_install_and_uninstall_cleanly(self):
        self.assertEqual(self.wine.codepage, "cp932")
        files = [(HYOKEISAN + ".exe", b"main"), ("\u8aac\u660e\u66f8.txt", b"1"),
                 ("\u8868.ini", b"2")]
        # Silently: the boxes' French texts are 1252 bytes, which no 932 title could be found by.
        e2e.install_check_uninstall(self, "C:\\Program Files\\" + HYOKEISAN, files, HYOKEISAN,
                                    interactive=False)


if __name__ == "__main__":
    winetest.main(locale="ja_JP.UTF-8")
