#!/usr/bin/env python3
"""What an exe that install-log configure made does under Wine: a quiet /S
uninstall of a program with two levels of subfolders removes everything
without a box; each way the run ends has its exit code; the interactive
boxes read in English; both keys go by the author's names while the
default vendor key stays; and a configuration damaged byte by byte stops
the run with the exe's own French error box, changing nothing. Keys that
Windows or other programs own stay: configure refuses a settings key in
them, and the exe refuses a configuration edited to name one; an uninstall
entry of the configured name that names another program's uninstaller
stays; and a configuration whose size runs past its section is damaged,
for the exe and for install-log alike."""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import programs  # noqa: E402
import scriptcheck  # noqa: E402
from test_configured import configure_on_linux  # noqa: E402
import helper_exes  # noqa: E402
import expected  # noqa: E402
import installlog  # noqa: E402

# Besides the main file, NAME.exe.
FILES = ("readme.txt", "data\\base.pak", "data\\maps\\west.map", "data\\maps\\east.map",
         "help\\index.htm")
DEPLOYMENT = ["--language", "en", "--settings-key", "Software\\Acme", "--settings-values",
              "Volume,Theme", "--quiet-silent", "--remove-empty-folders"]
AUTHORS_SETTINGS = "HKCU\\Software\\Acme"

CONFIRM = "Confirm Uninstall"
LEFTOVER = "Not All Files Were Removed"
CLOSING = "Program Removed"


# The keys of Windows and of other programs that a settings key must never
# be: the autostart key and the per-user list of installed programs (each
# parent as given to --settings-key, and the key name), and the one that
# would delete a value of HKCU\Software\Microsoft.
SHARED = [("Software\\Microsoft\\Windows\\CurrentVersion", "Run"),
          ("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "PerUserApp"),
          ("Software", "Microsoft")]


def edited(configured, old, new):
    """The exe with a text of its configuration (UTF-16) replaced by another
    of the same length, as a hand edit of the bytes would: configure would
    refuse the new one."""
    old, new = old.encode("utf-16-le"), new.encode("utf-16-le")
    assert len(old) == len(new)
    at = configured.index(old)
    return configured[:at] + new + configured[at + len(old):]


def stated_past_the_section(configured, size):
    """The exe with its configuration's data entry and header both stating
    size bytes."""
    pe = struct.unpack_from("<I", configured, 0x3C)[0]
    sections = struct.unpack_from("<H", configured, pe + 6)[0]
    table = pe + 24 + struct.unpack_from("<H", configured, pe + 20)[0]
    at = configured.index(b"UNCF")
    for i in range(sections):
        _, address, raw_size, raw = struct.unpack_from("<IIII", configured, table + 40 * i + 8)
        if raw <= at < raw + raw_size:
            rva = at - raw + address
            break
    entry = configured.index(struct.pack("<I", rva), raw)
    patched = bytearray(configured)
    struct.pack_into("<I", patched, entry + 4, size)
    struct.pack_into("<I", patched, at + 8, size)
    return bytes(patched)


class ConfiguredRun(scriptcheck.ScriptTestCase):
    def configured(self, arguments=DEPLOYMENT, name="Uninstall-deployment.exe"):
        return configure_on_linux(self.wine, arguments, name)

    def install_configured(self, configured, folder=None, name="Demo"):
        """Demo with its subfolders and keys, the author's settings key
        beside the default one, and another program's keys around."""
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
        # The default vendor's key is another program's now: it stays whole.
        self.assertTrue(self.key_exists(vendor_settings))
        for key in programs.keys("Other"):
            self.assertTrue(self.key_exists(key), key)

    def test_an_upgrade_keeps_the_settings_key_and_removes_everything_else(self):
        # (case, configured, argument text, whether the settings stay)
        cases = [("configured, /S /UPGRADE", True, b"/S /UPGRADE", True),
                 ("configured, small letters", True, b"/s /upgrade", True),
                 ("unconfigured: only the mode counts", False, b"/S /UPGRADE", False)]
        for number, (what, configured, arguments, kept) in enumerate(cases):
            with self.subTest(what):
                name = "Upgraded%d" % number
                folder = "C:\\Program Files\\" + name
                entry, default_settings = programs.keys(name)
                if configured:
                    demo = self.install_configured(self.configured(), folder, name)
                    settings = AUTHORS_SETTINGS + "\\" + name
                else:
                    demo = programs.install(self.wine, folder, name)
                    settings = default_settings
                    self.wine.reg("add", settings, "/v", "Volume", "/t", "REG_SZ", "/d", "7",
                                  "/f")
                result = demo.run(arguments, label="upgrade-%d" % number)
                self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_REMOVED, []))
                self.assertEqual(scriptcheck.wait_gone(self.wine, [demo.uninstaller, demo.folder,
                                                                   scriptcheck.SCRIPT]), [])
                self.assertFalse(self.key_exists(entry))
                self.assertEqual(self.wine.reg("query", settings, "/v", "Volume",
                                               check=False).returncode == 0, kept)

    def test_each_end_of_a_run_has_its_exit_code(self):
        configured = self.configured()

        missing = self.install_configured(configured, folder="C:\\Apps\\NoLog")
        os.remove(self.wine.host_path(missing.log_path))
        result = missing.run(b"/S", label="nolog")
        self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_CANNOT_RUN, []))

        # Only the user's own file keeps the folder: everything of the
        # program's went (--exit-code-leftovers would make it 145).
        left = self.install_configured(configured, folder="C:\\Apps\\Left")
        self.wine.write_file(left.folder + "\\data\\maps\\mine.map", b"the user's own")
        result = left.run(b"/S", label="leftover")
        self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_REMOVED, []))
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
        # The box tells of the user's file; the code does not.
        self.assertEqual(result.exit_code, expected.EXIT_REMOVED)
        self.assertEqual(result.boxes[1].text,
                         b'Some files associated with this program could not be removed. Check '
                         b'the folder "' + demo.folder.encode() + b'" for files that were added '
                         b'after the installation.')
        self.assertEqual(result.boxes[2].text, b"The program has been removed.")
        self.assertEqual([b.buttons for b in result.boxes][0], [b"&Yes", b"&No"])

    def assertStopsWithTheErrorBox(self, demo, label):
        """The French error box even in quiet /S, exit code 1603, and the
        program's files and keys as they were."""
        before = demo.remaining()
        result = demo.run(b"/S", boxes=[Answer(expected.ERROR_TITLE)], label=label)
        self.assertEqual(result.exit_code, expected.EXIT_CANNOT_RUN)
        self.assertEqual(result.boxes[0].text, expected.ERROR_TEXT)
        self.assertEqual(demo.remaining(), before)
        self.assertTrue(self.key_exists(programs.keys("Demo")[0]))

    def test_keys_that_windows_and_other_programs_share_stay(self):
        for parent, name in SHARED:
            with self.subTest(refused=parent):
                done = installlog.run("configure", self.wine.configurable_exe, "-o",
                                      os.path.join(self.wine.artifacts, "refused.exe"),
                                      "--settings-key", parent, "--key-name", name,
                                      "--settings-values", "Sentinel")
                self.assertEqual(done.returncode, 1)
                self.assertIn(b"must lie in a vendor's own key", done.stderr)
        # Two other programs start with the session, and one is installed
        # for this user alone.
        run_key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
        per_user = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PerUserApp"
        for key, value in ((run_key, "OtherApp"), (run_key, "Tray"), (per_user, "DisplayName")):
            self.wine.reg("add", key, "/v", value, "/t", "REG_SZ", "/d", "theirs", "/f")
        for parent, name in SHARED[:2]:
            with self.subTest(edited=parent):
                # A vendor's key of the same length, then edited into the shared one.
                vendor = "Software\\Acme\\" + "x" * (len(parent) - len("Software\\Acme\\"))
                configured = self.configured(["--exit-codes", "--settings-key", vendor,
                                              "--key-name", name], "Uninstall-%s.exe" % name)
                demo = self.install_configured(edited(configured, vendor, parent),
                                               folder="C:\\Apps\\Edited " + name)
                self.assertStopsWithTheErrorBox(demo, "edited-" + name)
        for key, value in ((run_key, "OtherApp"), (run_key, "Tray"), (per_user, "DisplayName")):
            self.assertEqual(self.wine.reg("query", key, "/v", value, check=False).returncode, 0,
                             key + " " + value)

    def test_an_entry_of_the_key_name_that_names_another_program_stays(self):
        configured = self.configured(["--exit-codes", "--remove-empty-folders", "--key-name",
                                      "OtherApp", "--settings-key", "Software\\Acme"],
                                     "Uninstall-otherapp.exe")
        demo = self.install_configured(configured, folder="C:\\Apps\\Mine")
        self.wine.reg("add", AUTHORS_SETTINGS + "\\OtherApp", "/v", "Volume", "/t", "REG_SZ",
                      "/d", "ours", "/f")
        programs.register(self.wine, "OtherApp", folder="C:\\Apps\\OtherApp")
        entry = programs.keys("OtherApp")[0]
        before = programs.key_state(self.wine, entry)
        result = demo.run(b"/S", label="otherapp")
        # Everything of ours went: the entry that stays is not ours.
        self.assertEqual(result.exit_code, expected.EXIT_REMOVED)
        self.assertEqual(programs.key_state(self.wine, entry), before)
        self.assertFalse(self.key_exists(AUTHORS_SETTINGS + "\\OtherApp"))
        self.assertEqual(scriptcheck.wait_gone(self.wine, [demo.uninstaller, demo.folder]), [])

    def test_a_size_past_the_section_is_damaged_for_the_exe_and_the_tool(self):
        damaged = stated_past_the_section(self.configured(), 32766)
        demo = self.install_configured(damaged, folder="C:\\Apps\\Past")
        self.assertStopsWithTheErrorBox(demo, "past")
        installlog.assert_refuses_configuration(self, self.wine, demo, b"is damaged")

    def test_a_damaged_configuration_stops_with_the_french_error_box(self):
        configured = self.configured()
        start = configured.index(b"UNCF")
        first_format = configured.index("%s".encode("utf-16-le"), start)
        damages = [
            ("another magic", start, b"UNCG"),
            ("an earlier version", start + 4, b"\x01\x00"),
            ("a later version", start + 4, b"\x03\x00"),
            ("an unknown flag", start + 6, b"\x00\x80"),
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
