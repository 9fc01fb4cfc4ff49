#!/usr/bin/env python3
"""The NSIS include under a French locale (ANSI code page 1252): the example
installed through its pages and uninstalled as the installed-programs list
does, with the boxes in French; accented file, folder and program names are
logged as their 1252 bytes and removed again, keys and all; a name that 1252
cannot hold exactly (no form, or only a best-fit stand-in) stops the
install, and what it had put in place goes again. The exe's texts worded
by the author (UNINSTALLER_TEXT_<lang>_<NAME>) reach its configuration and
its boxes; the upgrade's message about an earlier version that stays is
French."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import installer_e2e as e2e  # noqa: E402
import installlog  # noqa: E402
import test_installer_remove_previous as upgrades  # noqa: E402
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

    def test_the_authors_texts_reach_the_configuration_and_the_boxes(self):
        # An apostrophe and accents: the text passes through the include's
        # quoting of configure's arguments as written.
        confirm = "Supprimer %s et tout ce qui l'accompagne de cet ordinateur ?"
        folder = "C:\\Program Files\\Textes"
        setup = e2e.build_installer(self.wine, [("Textes.exe", b"main")], "Textes", defines=[
            'UNINSTALLER_LANGUAGES "fr,en"',
            'UNINSTALLER_TEXT_fr_CONFIRM "%s"' % confirm,
            'UNINSTALLER_TEXT_en_CONFIRM_TITLE "Remove Textes?"'])
        self.assertEqual(e2e.run_installer(self.wine, setup, folder), 0)
        shown = installlog.run("configure", "--show",
                               self.wine.host_path(folder + "\\Uninstall.exe"))
        self.assertEqual(shown.returncode, 0, shown.stderr)
        shown = shown.stdout.decode("utf-8")
        self.assertIn("    confirmation: %s  [--text fr:confirm]\n" % confirm, shown)
        self.assertIn("    confirmation title: Remove Textes?  [--text en:confirm-title]\n",
                      shown)
        # Only the worded texts changed: French's title is the built-in one.
        self.assertEqual(shown.count("[--text "), 2)

        demo = e2e.installed(self.wine, folder, ["Textes.exe"])
        result = e2e.uninstall_as_listed(self.wine, "Textes", boxes=[
            Answer(e2e.CONFIRM_TITLE), Answer(e2e.CLOSING_TITLE)], label="uninstall-texts")
        self.assertEqual(result.exit_code, e2e.EXIT_REMOVED)
        self.assertEqual(result.boxes[0].text, (confirm % "Textes").encode("cp1252"))
        self.assertEqual(e2e.wait_removed(self.wine, demo), [])

    def test_an_earlier_version_that_stays_is_told_in_french(self):
        # 2.2 over 2.1 in its folder, where a folder of the user's has taken
        # the place of a file only 2.1 installed (nothing holds it, so the
        # upgrade goes on; a file in use stops it first): 2.2 is installed,
        # the path stays, and its line goes into the new log for the uninstall.
        key = "HeldFr"
        folder = "C:\\Program Files\\Lumenhaus HeldFr"
        french = dict(languages=["French"], before=upgrades.REMOVE_PREVIOUS)
        setup = e2e.build_installer(self.wine, upgrades.EARLIER, "Demo",
                                    defines=upgrades.defines(key, "2.1"), **french)
        self.assertEqual(e2e.run_installer(self.wine, setup, folder, "setup-2.1"), 0)
        setup = e2e.build_installer(self.wine, upgrades.LATER, "Demo",
                                    defines=upgrades.defines(key, "2.2"), **french)
        held = folder + "\\old.dll"
        os.remove(self.wine.host_path(held))
        self.wine.write_file(held + "\\notes.txt", b"the user's")
        exit_code, titles, boxes = e2e.run_installer_interactive(self, setup, folder)
        self.assertEqual((exit_code, len(boxes)), (0, 1), titles)
        self.assertEqual(boxes[0].text.decode("utf-8").replace("\r\n", "\n"),
                         EARLIER_STAYS % (folder, folder, held))
        self.assertTrue(self.wine.exists(held))

    def test_a_macro_in_the_wrong_place_is_told_in_french(self):
        # Where UninstallerFolder comes: the folder it names, and the section
        # lines before the first file; each case's message, for that folder.
        cases = [
            ("inside the install folder", "$INSTDIR\\Donn\u00e9es", False,
             "UninstallerFolder cr\u00e9e des dossiers hors du dossier d'installation ; dans "
             "celui-ci, SetOutPath les cr\u00e9e et le d\u00e9sinstalleur les supprime une fois "
             "vid\u00e9s : %s\\Donn\u00e9es"),
            ("before UninstallerBegin", "$APPDATA\\Lumenhaus", True,
             "UninstallerFolder vient apr\u00e8s le fichier principal, le premier "
             "UninstallerFile, et avant UninstallerEnd : "),
        ]
        for n, (where, made, first, message) in enumerate(cases):
            with self.subTest(where):
                folder = "C:\\Program Files\\Dossier %d" % n
                line = '${UninstallerFolder} "%s"' % made
                setup = e2e.build_installer(
                    self.wine, [("Dossier.exe", b"main")], "Dossier", languages=["French"],
                    before=[line] if first else [], after=[] if first else [line])
                text = e2e.stop_message(self, setup, folder, "setup-folder-%d" % n)
                self.assertTrue(text.startswith(message.replace("%s", folder)), text)
                self.assertFalse(self.wine.exists(folder + "\\Donn\u00e9es"))


# The message of an upgrade whose earlier version, in the same folder, keeps
# a file: the folder twice, the file.
EARLIER_STAYS = ("Demo est install\u00e9 dans %s, mais la version pr\u00e9c\u00e9dente dans %s "
                 "n'a pas pu \u00eatre supprim\u00e9e enti\u00e8rement : %s reste, "
                 "peut-\u00eatre parce qu'il est en cours d'utilisation ; le d\u00e9sinstalleur "
                 "de Demo le supprimera.\n\n"
                 "Fermez tout programme qui l'utilise, puis supprimez ce qu'il en reste.")

if __name__ == "__main__":
    winetest.main(locale="fr_FR.UTF-8")
