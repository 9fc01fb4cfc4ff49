#!/usr/bin/env python3
"""The include's per-user example (installer/example/per_user.nsi,
UNINSTALLER_PER_USER) end to end, beside the machine-wide example installed
for all users under the same key name (another copy of the program): the
per-user installer asks for no elevation, installs silently into the user's
%LOCALAPPDATA%\\Programs\\Démo with its shortcut in the user's Start menu,
writes its entry under HKEY_CURRENT_USER and nothing under
HKEY_LOCAL_MACHINE, sets no access list, and ships an Uninstall.exe that
asks for no elevation either; installed again, it finds and removes its
earlier version by the user's entry, not the other copy. A package manager then reads the entry's
QuietUninstallString, runs it and reads the exit code: 0, everything of the
per-user copy gone, the machine-wide copy whole."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import installer_e2e as e2e  # noqa: E402
import helper_exes  # noqa: E402
from test_installer import EXAMPLE_FILES, EXAMPLE_FOLDER  # noqa: E402
from test_per_user import profile_folder  # noqa: E402

PER_USER_EXAMPLE = os.path.join(winetest.SOURCE_DIR, "installer", "example", "per_user.nsi")
PER_USER_FILES = ("Demo.cmd", "Demo.ini", "readme.txt", "donn\u00e9es\\niveaux\\niveau 1.dat")
AS_INVOKER = b"1 ui_access=0"  # ACTCTX_RUN_LEVEL_AS_INVOKER


def user_entry(session, name):
    """The values of the user's uninstall entry name: name -> bytes."""
    key = "HKCU\\" + e2e.UNINSTALL_KEY + "\\" + name
    return {item[2]: item[4] for item in e2e.reg_tree(session, "HKCU", e2e.UNINSTALL_KEY, "64")
            if item[0] == "value" and item[1] == key}


def machine_keys(session):
    return e2e.reg_tree(session, "HKLM", "Software", "64")


class PerUserExample(winetest.WineTestCase):
    @classmethod
    def setUpClass(cls):
        session = winetest.SESSION
        cls.setup = e2e.install_tool(session, e2e.makensis(
            PER_USER_EXAMPLE, os.path.join(session.artifacts, "DemoUserSetup.exe"), session),
            "DemoUserSetup.exe")
        cls.machine_setup = e2e.install_tool(session, e2e.makensis(
            e2e.EXAMPLE, os.path.join(session.artifacts, "DemoSetup.exe"), session),
            "DemoSetup.exe")

    def test_installs_for_the_user_and_uninstalls_as_a_package_manager_does(self):
        session = self.wine
        self.assertEqual(helper_exes.run_level(session, self.setup), AS_INVOKER)
        # The other copy, for all users, under the same key name.
        self.assertEqual(e2e.run_installer(session, self.machine_setup, EXAMPLE_FOLDER), 0)
        machine = machine_keys(session)

        profile = profile_folder(session)
        folder = profile + "\\AppData\\Local\\Programs\\D\u00e9mo"
        shortcut = profile + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\D\u00e9mo.lnk"
        # Silently, without /D: the include's default folder.
        run = session.run(b'"%s" /S' % self.setup.encode(), application=self.setup,
                          relay=["advapi32.SetNamedSecurityInfoW"],
                          timeout=e2e.INSTALL_TIMEOUT, label="setup-per-user")
        self.assertEqual(run.exit_code, 0)
        self.assertEqual(run.calls("SetNamedSecurityInfoW", from_image=False), [])
        demo = e2e.installed(session, folder, PER_USER_FILES)
        self.assertEqual(demo.log, e2e.log_of(session, list(demo.files) + [shortcut]))
        self.assertTrue(session.exists(shortcut))
        self.assertEqual(helper_exes.run_level(session, demo.uninstaller),
                         AS_INVOKER)
        self.assertEqual(machine_keys(session), machine)

        # Installed again over itself: the earlier version is found by the
        # user's entry and removed first, never by the other copy's.
        again = session.run(b'"%s" /S' % self.setup.encode(), application=self.setup,
                            timeout=e2e.INSTALL_TIMEOUT, label="setup-per-user-again")
        self.assertEqual(again.exit_code, 0)
        self.assertEqual(session.read_file(demo.log_path), demo.log)
        self.assertEqual(machine_keys(session), machine)
        for name in EXAMPLE_FILES:
            self.assertTrue(session.exists(EXAMPLE_FOLDER + "\\" + name), name)

        values = user_entry(session, "Demo")
        quoted = '"%s\\Uninstall.exe"' % folder
        self.assertEqual({name: e2e.text(values[name]) for name in (
            "DisplayName", "UninstallString", "QuietUninstallString", "InstallLocation")}, {
            "DisplayName": "D\u00e9mo", "UninstallString": quoted,
            "QuietUninstallString": quoted + " /S", "InstallLocation": folder})

        # As a package manager: the value's command line, exactly, and its
        # exit code.
        line = e2e.text(values["QuietUninstallString"])
        result = session.run(line.encode(session.codepage), label="uninstall-per-user",
                             cwd="C:\\windows\\system32")
        self.assertEqual((result.exit_code, result.boxes), (e2e.EXIT_REMOVED, []))
        self.assertEqual(e2e.wait_removed(session, demo), [])
        self.assertFalse(session.exists(shortcut))
        self.assertEqual(user_entry(session, "Demo"), {})
        self.assertEqual(machine_keys(session), machine)
        for name in EXAMPLE_FILES:
            self.assertTrue(session.exists(EXAMPLE_FOLDER + "\\" + name), name)


if __name__ == "__main__":
    winetest.main()
