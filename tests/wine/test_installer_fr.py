#!/usr/bin/env python3
"""The NSIS include under a French locale (ANSI code page 1252): the example
installed through its pages and uninstalled as the installed-programs list
does, with the boxes in French; accented file, folder and program names are
logged as their 1252 bytes and removed again, keys and all; a name that 1252
cannot hold exactly (no form, or only a best-fit stand-in) stops the
install, and what it had put in place goes again."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import installer_e2e as e2e  # noqa: E402
from test_installer import EXAMPLE_FILES, EXAMPLE_FOLDER, EXAMPLE_KEPT_KEYS, \
    EXAMPLE_SHORTCUTS  # noqa: E402


class AccentedNames(winetest.WineTestCase):
    def test_the_example_through_its_pages_then_the_uninstall_with_its_boxes(self):
        built = e2e.makensis(e2e.EXAMPLE, os.path.join(self.wine.artifacts, "DemoSetup.exe"),
                             self.wine)
        setup = e2e.install_tool(self.wine, built, "DemoSetup.exe")
        before = e2e.snapshot(self.wine, whole=True)
        exit_code, titles, boxes = e2e.run_installer_interactive(self, setup, EXAMPLE_FOLDER)
        self.assertEqual((exit_code, boxes), (0, []))
        # The installer's own texts are NSIS's English ones; the page that
        # shows the copying may come and go between two looks.
        self.assertEqual((titles[0], titles[-1]), ("D\u00e9mo 1.0 Setup: Installation Folder",
                                                   "D\u00e9mo 1.0 Setup: Completed"))
        demo = e2e.installed(self.wine, EXAMPLE_FOLDER, EXAMPLE_FILES)
        e2e.check_predicts_clean(self, demo, outside=EXAMPLE_SHORTCUTS)

        result = e2e.uninstall_as_listed(self.wine, "Demo", boxes=[
            Answer(e2e.CONFIRM_TITLE), Answer(e2e.CLOSING_TITLE)], label="uninstall-boxes")
        self.assertEqual(result.exit_code, e2e.EXIT_REMOVED)
        self.assertIn(b" Demo ", result.boxes[0].text)
        self.assertEqual(e2e.wait_removed(self.wine, demo), [])
        e2e.assert_as_before(self, before, e2e.snapshot(self.wine, whole=True),
                             kept_keys=EXAMPLE_KEPT_KEYS)

    def test_accented_names_install_and_uninstall_cleanly(self):
        self.assertEqual(self.wine.codepage, "cp1252")
        files = [("D\u00e9mo.exe", b"main"), ("Caf\u00e9 cr\u00e8me.txt", b"1"),
                 ("\u0152uvre compl\u00e8te.ini", b"2"), ("na\u00efve \u2030.txt", b"3")]
        result = e2e.install_check_uninstall(self, "C:\\Program Files\\D\u00e9mo Caf\u00e9",
                                             files, "D\u00e9mo")
        self.assertIn(b" D\xe9mo ", result.boxes[0].text)

    def test_a_name_without_an_exact_1252_form_stops_the_install_and_leaves_nothing(self):
        for refused in ("\u03a9mega.txt", "\uff24emo.txt"):
            with self.subTest(refused):
                folder = "C:\\Program Files\\Refus %d" % len(self.wine.listing("C:\\Program Files"))
                files = [("Demo.exe", b"main"), ("avant.txt", b"1"), (refused, b"2"),
                         ("apr\u00e8s.txt", b"3")]
                setup = e2e.build_installer(self.wine, files, "Demo")
                before = e2e.snapshot(self.wine)
                self.assertEqual(e2e.run_installer(self.wine, setup, folder), e2e.INSTALL_STOPPED)
                e2e.assert_as_before(self, before, e2e.snapshot(self.wine))


if __name__ == "__main__":
    winetest.main(locale="fr_FR.UTF-8")
