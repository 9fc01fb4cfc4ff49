#!/usr/bin/env python3
"""The NSIS include and install-log under a Japanese locale (ANSI code page
932): kanji names whose second byte is 0x5C, a backslash's byte, are logged,
checked and removed by characters, keys and folder included; a name that 932
cannot hold (an accented letter), of a file or of a settings value, stops
the install with nothing left."""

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
                 (HYOKEISAN + "\\\u8868.ini", b"2")]
        # Quietly: the boxes' titles would have to be found by their 932 bytes.
        e2e.install_check_uninstall(self, "C:\\Program Files\\" + HYOKEISAN, files, HYOKEISAN,
                                    interactive=False)

    def test_an_accented_name_stops_the_install_and_leaves_nothing(self):
        folder = "C:\\Program Files\\" + HYOKEISAN + " 2"
        files = [(HYOKEISAN + ".exe", b"main"), ("data\\\u8868.txt", b"1"),
                 ("data\\caf\u00e9.txt", b"2"), ("readme.txt", b"3")]
        setup = e2e.build_installer(self.wine, files, HYOKEISAN)
        before = e2e.snapshot(self.wine)
        self.assertEqual(e2e.run_installer(self.wine, setup, folder), e2e.INSTALL_STOPPED)
        e2e.assert_as_before(self, before, e2e.snapshot(self.wine))

    def test_an_earlier_log_s_lines_are_carried_by_characters(self):
        folder = "C:\\Program Files\\" + HYOKEISAN + " 3"
        setup = e2e.build_installer(self.wine, [(HYOKEISAN + ".exe", b"main")], HYOKEISAN,
                                    defines=['UNINSTALLER_KEY_NAME "Carried"'])
        before = e2e.snapshot(self.wine)
        self.assertEqual(e2e.run_installer(self.wine, setup, folder, "setup-earlier"), 0)
        log = self.wine.read_file(folder + "\\INSTALL.LOG")
        # Second bytes 0x5C, no backslash: below the folder, carried, and
        # removed by the uninstall.
        earlier = folder + "\\" + HYOKEISAN + "\\\u8868.txt"
        self.wine.write_file(earlier, b"the earlier version's")
        kanji = earlier.encode("cp932") + b"\r\n"
        # A lead byte without its second byte reads as another character
        # than the byte that is there: left out.
        lone = folder.encode("cp932") + b"\\a\x81\r\n"
        self.wine.write_file(folder + "\\INSTALL.LOG", log + kanji + lone)
        self.assertEqual(e2e.run_installer(self.wine, setup, folder), 0)
        self.assertEqual(self.wine.read_file(folder + "\\INSTALL.LOG"), log + kanji)
        demo = e2e.installed(self.wine, folder, [HYOKEISAN + ".exe"])
        e2e.assert_quiet_uninstall(self, "Carried", demo, before)

    def test_a_settings_value_name_that_932_cannot_hold_stops_the_install(self):
        # configure takes code page 1252 on Linux, which holds the name: only
        # the install sees the machine's. First or last in the list, or given
        # to configure through UNINSTALLER_CONFIGURE_OPTIONS, the name is
        # found, before anything is written.
        for number, values in enumerate(('UNINSTALLER_SETTINGS_VALUES "Volum\u00e9,Window"',
                                         'UNINSTALLER_SETTINGS_VALUES "Window,Volum\u00e9"',
                                         'UNINSTALLER_CONFIGURE_OPTIONS '
                                         '"--settings-values Window,Volum\u00e9"')):
            with self.subTest(values):
                setup = e2e.build_installer(self.wine, [("Demo.exe", b"main")], "Demo", defines=[
                    'UNINSTALLER_SETTINGS_KEY "Software\\Quevarin"', values])
                before = e2e.snapshot(self.wine)
                message = e2e.stop_message(self, setup, "C:\\Program Files\\Values %d" % number)
                self.assertIn('(code page 932) cannot write the settings value name '
                              '"Volum\u00e9" exactly', message)
                e2e.assert_as_before(self, before, e2e.snapshot(self.wine))


if __name__ == "__main__":
    winetest.main(locale="ja_JP.UTF-8")
