#!/usr/bin/env python3
"""An exe configured --per-user under Wine, installed as per-user programs
are, in the user's %LOCALAPPDATA%\\Programs\\<name>, with its uninstall entry
under HKEY_CURRENT_USER and, under HKEY_LOCAL_MACHINE, an entry of the same
key name that belongs to another copy of the program (installed for all
users). With /S everything of ours goes (files, folders, both of our keys,
the exe and its folder by the removal script) and the other copy's entry
stays whole; the relay trace shows no key under HKEY_LOCAL_MACHINE opened
at all. The system reads the manifest's requested execution level as
asInvoker: no elevation is asked for. A machine-wide entry the user may not
change is no obstacle; the user's own entry refused is the rights box."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import expected  # noqa: E402
import helper_exes  # noqa: E402
import programs  # noqa: E402
import scriptcheck  # noqa: E402
from test_configured import configure_on_linux  # noqa: E402

PER_USER = ["--per-user", "--quiet-silent", "--remove-empty-folders", "--language", "en"]
USER_UNINSTALL = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
USER_UNINSTALL_REG = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
OTHER_COPY = "C:\\Program Files\\Demo"
# Besides the main file, NAME.exe, which names the program and its keys.
FILES = ("readme.txt", "data\\a.dat", "data\\maps\\west.map")
HKLM = 0x80000002
REGISTRY = ["advapi32.RegCreateKeyExA", "advapi32.RegOpenKeyExA", "advapi32.RegDeleteKeyA",
            "advapi32.RegDeleteValueA", "advapi32.RegCloseKey"]


def profile_folder(session):
    """C:\\users\\<user>: the one profile of the prefix besides Public."""
    users = [n for n in os.listdir(session.host_path("C:\\users")) if n.lower() != "public"]
    assert len(users) == 1, users
    return "C:\\users\\" + users[0]


class PerUser(winetest.WineTestCase):
    @classmethod
    def setUpClass(cls):
        cls.configured = configure_on_linux(winetest.SESSION, PER_USER, "Uninstall-per-user.exe")

    def lay(self, name):
        """Demo installed for the user under name (text), its entry and
        settings key in the user's hive, and another copy's entry of that
        name in the machine's 32-bit view."""
        folder = profile_folder(self.wine) + "\\AppData\\Local\\Programs\\" + name
        demo = winetest.install_demo(self.wine, folder=folder, files=(name + ".exe",) + FILES)
        self.wine.write_file(demo.uninstaller, self.configured)
        reg = programs.reg_text
        programs.import_reg(self.wine, [
            "[%s\\%s]" % (USER_UNINSTALL_REG, name),
            '"DisplayName"="%s"' % name,
            '"UninstallString"="%s"' % reg('"%s"' % demo.uninstaller),
            '"QuietUninstallString"="%s"' % reg('"%s" /S' % demo.uninstaller),
            '"InstallLocation"="%s"' % reg(demo.folder),
            "",
            "[HKEY_CURRENT_USER\\Software\\Quevarin\\Brumalis\\%s]" % name,
            '"Son"=dword:00000001',
            "",
            "[%s\\%s]" % (programs.UNINSTALL_32, name),
            '"DisplayName"="%s for all users"' % name,
            '"UninstallString"="%s"' % reg('"%s\\Uninstall.exe"' % OTHER_COPY),
            '"InstallLocation"="%s"' % reg(OTHER_COPY),
        ])
        return demo

    def machine_entry(self, name):
        return programs.key_state(self.wine, expected.UNINSTALL + "\\" + name)

    def key_exists(self, key):
        return self.wine.reg("query", key, check=False).returncode == 0

    def test_quietly_everything_of_ours_goes_and_the_other_copy_stays(self):
        demo = self.lay("Demo")
        other = self.machine_entry("Demo")
        self.assertIsNotNone(other)
        result = demo.run(b"/S", relay=REGISTRY, label="per-user")
        self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_REMOVED, []))
        self.assertEqual(scriptcheck.wait_gone(self.wine, demo.files + [demo.log_path,
                                                                        demo.uninstaller,
                                                                        demo.folder]), [])
        self.assertFalse(self.key_exists(USER_UNINSTALL + "\\Demo"))
        self.assertFalse(self.key_exists(expected.PRODUCT + "\\Demo"))
        self.assertEqual(self.machine_entry("Demo"), other)
        # Not even a look at the machine's keys: a per-user run reads and
        # changes the user's hive alone.
        machine_calls = [(c.name, c.args[1].text) for c in result.calls()
                         if c.name in ("RegCreateKeyExA", "RegOpenKeyExA", "RegDeleteKeyA")
                         and c.args[0].value == HKLM]
        self.assertEqual(machine_calls, [])
        created = [c.args[1].text for c in result.calls("RegCreateKeyExA")]
        self.assertIn(b"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo", created)

    def test_the_system_reads_no_elevation_in_its_manifest(self):
        self.wine.write_file("C:\\tools\\per-user.exe", self.configured)
        found = helper_exes.resources(self.wine, "C:\\tools\\per-user.exe")
        self.assertEqual(found[b"run_level"], [b"1 ui_access=0"])  # ACTCTX_RUN_LEVEL_AS_INVOKER
        self.assertEqual(found[b"dpiAware"], [b"true/pm"])

    def test_the_machines_entry_refused_is_no_obstacle_and_the_users_is(self):
        demo = self.lay("Locked")
        helper_exes.deny_key(self.wine, "HKLM",
                             expected.UNINSTALL.split("\\", 1)[1] + "\\Locked")
        result = demo.run(b"/S", label="machine-locked")
        self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_REMOVED, []))
        self.assertEqual(scriptcheck.wait_gone(self.wine, [demo.folder]), [])
        self.assertFalse(self.key_exists(USER_UNINSTALL + "\\Locked"))

        mine = self.lay("Mine")
        helper_exes.deny_key(self.wine, "HKCU",
                             USER_UNINSTALL.split("\\", 1)[1] + "\\Mine")
        result = mine.run(b"", boxes=[Answer(expected.ENGLISH_CONFIRM_TITLE, unicode=True),
                                      Answer(expected.ENGLISH_RIGHTS_TITLE, unicode=True)],
                          label="user-locked")
        self.assertEqual(result.exit_code, expected.EXIT_RIGHTS_REFUSED)
        self.assertEqual(result.boxes[1].text.decode("utf-8"), expected.ENGLISH_RIGHTS_TEXT)
        for path in mine.files + [mine.log_path, mine.uninstaller]:
            self.assertTrue(self.wine.exists(path), path)
        self.assertTrue(self.key_exists(expected.PRODUCT + "\\Mine"))


if __name__ == "__main__":
    winetest.main()
