#!/usr/bin/env python3
"""What an exe that install-log configure made does under Wine: a quiet /S
uninstall of a program with two levels of subfolders removes everything
without a box; each way the run ends has its exit code; the interactive
boxes read in English; both keys go by the author's names while the
specified vendor key stays; and a configuration damaged byte by byte stops
the run with the exe's own French error box, changing nothing."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import programs  # noqa: E402
import scriptcheck  # noqa: E402
from test_configured import configure_on_linux  # noqa: E402
import helper_exes  # noqa: E402
import expected  # noqa: E402

# Besides the main file, NAME.exe.
FILES = ("readme.txt", "data\\base.pak", "data\\maps\\west.map", "data\\maps\\east.map",
         "help\\index.htm")
DEPLOYMENT = ["--language", "en", "--settings-key", "Software\\Acme", "--settings-values",
              "Volume,Theme", "--quiet-silent", "--remove-empty-folders"]
AUTHORS_SETTINGS = "HKCU\\Software\\Acme"

CONFIRM = "Confirm Uninstall"
LEFTOVER = "Not All Files Were Removed"
CLOSING = "Program Removed"


class ConfiguredRun(scriptcheck.ScriptTestCase):
    def configured(self, arguments=DEPLOYMENT, name="Uninstall-deployment.exe"):
        return configure_on_linux(self.wine, arguments, name)

    def install_configured(self, configured, folder=None, name="Demo"):
        """Demo with its subfolders and keys, the author's settings key
        beside the specified one, and another program's keys around."""
        demo = programs.install(self.wine, folder, name, files=(name + ".exe",) + FILES)
        self.wine.write_file(demo.uninstaller, configured)
        self.wine.reg("add", AUTHORS_SETTINGS + "\\" + name, "/v", "Volume", "/t", "REG_SZ",
                      "/d", "7", "/f")
        self.wine.reg("add", AUTHORS_SETTINGS + "\\" + name, "/v", "Window", "/t", "REG_SZ",
                      "/d", "kept by name? no: goes with the key", "/f")
        self.wine.reg("add", AUTHORS_SETTINGS, "/v", "Shared", "/t", "REG_SZ", "/d", "stays",
                      "/f")
        programs.register(self.wine, "Other")
        return demo

    def key_exists(self, key):
        return self.wine.reg("query", key, check=False).returncode == 0

    def test_quiet_silent_removes_subfolders_and_all_without_a_box(self):
        demo = self.install_configured(self.configured())
        entry, vendor_settings = programs.keys("Demo")
        result = demo.run(b"/S", label="quiet")
        self.assertEqual(result.exit_code, expected.EXIT_REMOVED)
        self.assertEqual(result.boxes, [])
        self.assertEqual(scriptcheck.wait_gone(self.wine, [demo.uninstaller, demo.folder,
                                                           scriptcheck.SCRIPT]), [])
        self.assertFalse(self.key_exists(entry))
        self.assertFalse(self.key_exists(AUTHORS_SETTINGS + "\\Demo"))
        self.assertEqual(self.wine.reg("query", AUTHORS_SETTINGS, "/v", "Shared",
                                       check=False).returncode, 0)
        # The specified vendor's key is another program's now: it stays whole.
        self.assertTrue(self.key_exists(vendor_settings))
        for key in programs.keys("Other"):
            self.assertTrue(self.key_exists(key), key)

    def test_each_end_of_a_run_has_its_exit_code(self):
        configured = self.configured()

        missing = self.install_configured(configured, folder="C:\\Apps\\NoLog")
        os.remove(self.wine.host_path(missing.log_path))
        result = missing.run(b"/S", label="nolog")
        self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_CANNOT_RUN, []))

        left = self.install_configured(configured, folder="C:\\Apps\\Left")
        self.wine.write_file(left.folder + "\\data\\maps\\mine.map", b"the user's own")
        result = left.run(b"/S", label="leftover")
        self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_LEFTOVERS, []))
        self.assertEqual(scriptcheck.wait_gone(self.wine, [left.uninstaller]), [])
        self.assertEqual(self.wine.listing(left.folder),
                         ["data", "data\\maps", "data\\maps\\mine.map"])

        no = self.install_configured(configured, folder="C:\\Apps\\No")
        result = no.run(b"", boxes=[Answer(CONFIRM, "n", unicode=True)], label="no")
        self.assertEqual(result.exit_code, expected.EXIT_ANSWERED_NO)
        self.assertEqual(result.boxes[0].text, b"Are you sure you want to completely remove Demo "
                                               b"and all of its components?")
        self.assertEqual(self.wine.read_file(no.log_path), no.log)

        locked = self.install_configured(configured, folder="C:\\Apps\\Locked", name="Locked")
        helper_exes.deny_key(self.wine, "HKLM", programs.keys("Locked")[0].split("\\", 1)[1])
        result = locked.run(b"/S", label="rights")
        self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_RIGHTS_REFUSED, []))
        self.assertEqual(self.wine.read_file(locked.log_path), locked.log)

    def test_all_hundred_script_names_taken_still_removes_everything(self):
        # Folders at C:\\ under every numbered script name: the script takes
        # a name no one foresaw, and the run tells that everything went.
        planted = scriptcheck.planted_script_names(self.wine)
        try:
            demo = self.install_configured(self.configured(), folder="C:\\Apps\\Taken")
            result = demo.run(b"/S", label="taken")
            self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_REMOVED, []))
            self.assertEqual(scriptcheck.wait_gone(self.wine, [demo.uninstaller, demo.folder]), [])
            ours = [p for p in scriptcheck.scripts_at(self.wine) if p not in planted]
            self.assertEqual(scriptcheck.wait_gone(self.wine, ours), [])
            for path in planted:
                self.assertEqual(self.wine.listing(path), ["mine.txt"], path)
        finally:
            for path in planted:
                self.wine.remove_tree(path)

    def test_an_interactive_run_speaks_english(self):
        demo = self.install_configured(self.configured())
        self.wine.write_file(demo.folder + "\\notes.txt", b"the user's own")
        result = demo.run(b"", boxes=[Answer(CONFIRM, unicode=True),
                                      Answer(LEFTOVER, unicode=True),
                                      Answer(CLOSING, unicode=True)], label="english")
        self.assertEqual(result.exit_code, expected.EXIT_LEFTOVERS)
        self.assertEqual(result.boxes[1].text,
                         b'Some files associated with this program could not be removed. Check '
                         b'the folder "' + demo.folder.encode() + b'" for files that were added '
                         b'after the installation.')
        self.assertEqual(result.boxes[2].text, b"The program has been removed.")
        self.assertEqual([b.buttons for b in result.boxes][0], [b"&Yes", b"&No"])

    def test_a_damaged_configuration_stops_with_the_french_error_box(self):
        configured = self.configured()
        start = configured.index(b"UNCF")
        first_format = configured.index("%s".encode("utf-16-le"), start)
        damages = [
            ("another magic", start, b"UNCG"),
            ("another version", start + 4, b"\x02\x00"),
            ("an unknown flag", start + 6, b"\x40\x00"),
            ("a size one short", start + 8, (configured[start + 8] - 2).to_bytes(1, "little")),
            ("an odd record length", start + 14, b"\x03"),
            ("an unknown record", start + 12, b"\x09"),
            ("a %d in a format", first_format + 2, b"d"),
        ]
        for what, at, patch in damages:
            with self.subTest(damage=what):
                damaged = configured[:at] + patch + configured[at + len(patch):]
                folder = "C:\\Apps\\Damaged " + what.replace("%", "pc")
                demo = self.install_configured(damaged, folder=folder)
                before = demo.remaining()
                # Even in quiet /S: the exe cannot trust its configuration.
                result = demo.run(b"/S", boxes=[Answer(expected.ERROR_TITLE)], label="damaged")
                self.assertEqual(result.exit_code, expected.EXIT_CANNOT_RUN)
                self.assertEqual(result.boxes[0].text, expected.ERROR_TEXT)
                self.assertEqual(demo.remaining(), before)
                self.assertTrue(self.key_exists(programs.keys("Demo")[0]))
                self.assertTrue(self.key_exists(AUTHORS_SETTINGS + "\\Demo"))


if __name__ == "__main__":
    winetest.main()
