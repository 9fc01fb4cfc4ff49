#!/usr/bin/env python3
"""The NSIS include under a French locale (ANSI code page 1252): accented
file, folder and program names are logged as their 1252 bytes and removed
again, keys and all; a name that 1252 cannot hold exactly (no form, or only a
best-fit stand-in) stops the install before that file."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import installer_e2e as e2e  # noqa: E402


class AccentedNames(winetest.WineTestCase):
    def test_accented_names_install_and_uninstall_cleanly(self):
        self.assertEqual(self.wine.codepage, "cp1252")
        files = [("D\u00e9mo.exe", b"main"), ("Caf\u00e9 cr\u00e8me.txt", b"1"),
                 ("\u0152uvre compl\u00e8te.ini", b"2"), ("na\u00efve \u2030.txt", b"3")]
        boxes = e2e.install_check_uninstall(self, "C:\\Program Files\\D\u00e9mo Caf\u00e9",
                                            files, "D\u00e9mo")
        self.assertIn(b" D\xe9mo ", boxes[0].text)

    def test_a_name_without_an_exact_1252_form_stops_the_install(self):
        for refused in ("\u03a9mega.txt", "\uff24emo.txt"):
            with self.subTest(refused):
                folder = "C:\\Program Files\\Refus %d" % len(self.wine.listing("C:\\Program Files"))
                files = [("Demo.exe", b"main"), ("avant.txt", b"1"), (refused, b"2"),
                         ("apr\u00e8s.txt", b"3")]
                setup = e2e.build_installer(self.wine, files, "Demo")
                self.assertEqual(e2e.run_installer(self.wine, setup, folder), 2)
                # What came before it is installed and logged; nothing from it on.
                self.assertEqual(self.wine.listing(folder), ["Demo.exe", "INSTALL.LOG", "avant.txt"])
                self.assertEqual(self.wine.read_file(folder + "\\INSTALL.LOG"),
                                 (folder + "\\Demo.exe\r\n" + folder + "\\avant.txt\r\n").encode())


if __name__ == "__main__":
    winetest.main(locale="fr_FR.UTF-8")
