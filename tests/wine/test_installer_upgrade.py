#!/usr/bin/env python3
"""Installing over an earlier install, with the NSIS include: a later
version that installs fewer files carries the earlier log's other lines
into its own, each as the uninstaller will read it, so that one uninstall
removes every version; another program's folder is refused before anything
is written; a stopped upgrade leaves the earlier install as it was;
${UninstallerRemovePrevious} removes the earlier version once the new one
is in place (in another folder by its uninstaller, replaced by this
installer's when it is ours from before the configuration, to the end of
its removal script), so the new Uninstall.exe is there every time. More of
that flow: test_installer_remove_previous.py; what is not this program's:
test_installer_foreign.py."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import installer_e2e as e2e  # noqa: E402
import scriptcheck  # noqa: E402
import programs  # noqa: E402
from expected import PRODUCT  # noqa: E402

REMOVE_PREVIOUS = ["${UninstallerRemovePrevious}"]


def version(key, number):
    """The defines of a version: the name of the uninstall entry, which
    ${UninstallerRemovePrevious} needs, one for each test, and the version."""
    return ['UNINSTALLER_KEY_NAME "%s"' % key, 'UNINSTALLER_VERSION "%s"' % number]


def register_entry(session, name, uninstall_string):
    """An uninstall entry (32-bit view) whose UninstallString is given."""
    escaped = uninstall_string.replace("\\", "\\\\").replace('"', '\\"')
    programs.import_reg(session, ["[%s\\%s]" % (programs.UNINSTALL_32, name),
                                  '"DisplayName"="%s"' % name,
                                  '"UninstallString"="%s"' % escaped])


class Upgrades(winetest.WineTestCase):
    def test_an_upgrade_with_fewer_files_then_one_uninstall_leaves_nothing(self):
        folder = "C:\\Program Files\\Demo Upgrade"
        old = [("Demo.exe", b"1.0"), ("readme.txt", b"1.0"), ("old.dll", b"x"),
               ("data\\maps\\old.map", b"m"), ("data\\kept.dat", b"k")]
        new = [("Demo.exe", b"1.1"), ("data\\kept.dat", b"k2"), ("readme.txt", b"1.1"),
               ("new.txt", b"n")]
        setup_old = e2e.build_installer(self.wine, old, "Demo", defines=version("Fewer", "1.0"))
        setup_new = e2e.build_installer(self.wine, new, "Demo", defines=version("Fewer", "1.1"))
        before = e2e.snapshot(self.wine)
        self.assertEqual(e2e.run_installer(self.wine, setup_old, folder, "setup-1.0"), 0)
        self.assertEqual(e2e.run_installer(self.wine, setup_new, folder, "setup-1.1"), 0)

        paths = lambda files: [folder + "\\" + f for f, _ in files]
        dropped = [p for p in paths(old) if p not in paths(new)]
        demo = e2e.installed(self.wine, folder, [f for f, _ in new])
        self.assertEqual(demo.log, e2e.log_of(self.wine, paths(new) + dropped))
        self.assertEqual(self.wine.read_file(folder + "\\readme.txt"), b"1.1")
        self.assertEqual(e2e.text(e2e.entry_values(self.wine, "Fewer")["DisplayVersion"]), "1.1")
        e2e.check_predicts_clean(self, demo)

        e2e.assert_quiet_uninstall(self, "Fewer", demo, before)

    def test_the_earlier_log_s_lines_are_carried_as_the_uninstaller_reads_them(self):
        folder = "C:\\Program Files\\Demo Carry"
        files = [("Demo.exe", b"main"), ("readme.txt", b"r")]
        setup = e2e.build_installer(self.wine, files, "Demo", defines=version("Carry", "1.1"))
        # The earlier install, whose log then holds what an earlier version's could.
        self.assertEqual(e2e.run_installer(self.wine, setup, folder, "setup-earlier"), 0)
        main, readme = (("%s\\%s" % (folder, f)).encode() for f, _ in files)
        inside = lambda name: folder.encode() + b"\\" + name
        carried = [
            inside(b"a\x81b.txt"),      # a byte no 1252 letter has, kept as it is
            inside(b"nul"),             # ended by a NUL, as the uninstaller ends a line
            inside(b"after"),           # ended by a line feed alone
            inside(b"last"),            # the last line, without a line end
        ]
        previous = b"".join([
            main, b"\r\n", carried[0], b"\r\n", readme, b"\r\n",
            # Longer than FileRead takes at once (1023 characters), ending in
            # a line this install writes: one line, never used, left out.
            b"C:\\" + b"y" * 1020 + readme + b"\r\n",
            inside(b"z" * 300) + b"\r\n",            # over the uninstaller's 259 bytes
            b"relative.txt\t" + inside(b"tab.txt") + b"\r\n",   # a TAB splits it in two
            b"\r\n\r\n", carried[1], b"\x00", carried[2], b"\n",
            folder.upper().encode() + b"\\README.TXT\r\n",    # this install's, in capitals
            b"C:\\Old\\x\r\n",                      # outside the install folder
            carried[3]])
        self.wine.write_file(folder + "\\INSTALL.LOG", previous)
        self.assertEqual(e2e.run_installer(self.wine, setup, folder), 0)
        # The lines this install wrote are not repeated; each carried line
        # gets the line end CR LF.
        self.assertEqual(self.wine.read_file(folder + "\\INSTALL.LOG"),
                         b"".join(line + b"\r\n" for line in [main, readme] + carried))

    def test_another_program_s_folder_is_refused_before_anything_is_written(self):
        folder = "C:\\Program Files\\Shared Folder"
        alpha = e2e.build_installer(self.wine, [("Alpha.exe", b"a"), ("readme.txt", b"a")],
                                    "Alpha")
        beta = e2e.build_installer(self.wine, [("Beta.exe", b"b"), ("readme.txt", b"b")], "Beta")
        self.assertEqual(e2e.run_installer(self.wine, alpha, folder, "setup-alpha"), 0)
        before = e2e.snapshot(self.wine)
        self.assertEqual(e2e.run_installer(self.wine, beta, folder, "setup-beta"),
                         e2e.INSTALL_STOPPED)
        e2e.assert_as_before(self, before, e2e.snapshot(self.wine))

    def test_a_stopped_upgrade_leaves_the_earlier_install_as_it_was(self):
        folder = "C:\\Program Files\\Demo Stopped Upgrade"
        old = [("Demo.exe", b"1.0"), ("readme.txt", b"1.0")]
        too_long = "z" * (260 - len(folder + "\\")) + ".txt"
        new = [("Demo.exe", b"1.1"), ("new.txt", b"n"), (too_long, b"refused")]
        setup_old = e2e.build_installer(self.wine, old, "Demo", defines=version("Halted", "1.0"))
        setup_new = e2e.build_installer(self.wine, new, "Demo", defines=version("Halted", "1.1"))
        self.assertEqual(e2e.run_installer(self.wine, setup_old, folder, "setup-1.0"), 0)
        entry = e2e.entry_values(self.wine, "Halted")
        log = self.wine.read_file(folder + "\\INSTALL.LOG")

        self.assertEqual(e2e.run_installer(self.wine, setup_new, folder, "setup-1.1"),
                         e2e.INSTALL_STOPPED)
        # The file it added goes; the one it overwrote stays, listed in the
        # earlier log, which is back, and has its earlier bytes back.
        self.assertEqual(self.wine.listing(folder),
                         ["Demo.exe", "INSTALL.LOG", "Uninstall.exe", "readme.txt"])
        self.assertEqual(self.wine.read_file(folder + "\\Demo.exe"), b"1.0")
        self.assertEqual(self.wine.read_file(folder + "\\INSTALL.LOG"), log)
        self.assertEqual(e2e.entry_values(self.wine, "Halted"), entry)

        demo = e2e.installed(self.wine, folder, [f for f, _ in old])
        e2e.assert_quiet_uninstall(self, "Halted", demo)


class RemovePrevious(winetest.WineTestCase):
    def assertNoScriptLeft(self):
        self.assertEqual(scriptcheck.scripts_at(self.wine), [])

    def test_ten_upgrades_in_a_row_each_leave_a_working_uninstaller(self):
        folder = "C:\\Program Files\\Demo Again"
        files = [("Demo.exe", b"main"), ("data\\maps\\north.map", b"1"), ("readme.txt", b"2")]
        setup = e2e.build_installer(self.wine, files, "Demo", defines=version("Again", "2.0"),
                                    before=REMOVE_PREVIOUS)
        before = e2e.snapshot(self.wine)
        self.assertEqual(e2e.run_installer(self.wine, setup, folder, "setup-first"), 0)
        expected_log = e2e.log_of(self.wine, [folder + "\\" + f for f, _ in files])
        for run in range(10):
            with self.subTest(run=run):
                self.assertEqual(e2e.run_installer(self.wine, setup, folder, "setup-%d" % run), 0)
                self.assertNoScriptLeft()
                # A removal script, had one still been running, would have
                # deleted Uninstall.exe within this time.
                time.sleep(2)
                self.assertTrue(self.wine.exists(folder + "\\Uninstall.exe"))
                self.assertEqual(self.wine.read_file(folder + "\\INSTALL.LOG"), expected_log)
        demo = e2e.installed(self.wine, folder, [f for f, _ in files])
        e2e.assert_quiet_uninstall(self, "Again", demo, before)

    def test_an_uninstaller_from_before_the_configuration_is_replaced_and_runs_without_a_box(self):
        # The earlier version: the plain exe, as released before it could be
        # configured, whose /S shows the leftover warning for subfolders; its
        # keys, the settings key included.
        previous = "C:\\Program Files\\Demo 1"
        demo_old = winetest.install_demo(self.wine, folder=previous,
                                         files=("Old.exe", "readme.txt", "data\\maps\\old.map"))
        register_entry(self.wine, "Old", '"%s"' % demo_old.uninstaller)
        self.wine.reg("add", PRODUCT + "\\Old", "/v", "Son",
                      "/t", "REG_DWORD", "/d", "1", "/f")
        folder = "C:\\Program Files\\Demo 2"
        files = [("Demo.exe", b"2"), ("readme.txt", b"2")]
        setup = e2e.build_installer(self.wine, files, "Demo", defines=version("Old", "2.0"),
                                    before=REMOVE_PREVIOUS)
        self.assertEqual(e2e.run_installer(self.wine, setup, folder), 0)
        self.assertFalse(self.wine.exists(previous))
        self.assertNoScriptLeft()
        self.assertEqual(e2e.reg_tree(self.wine, "HKCU", PRODUCT[len("HKCU\\"):], "64"),
                         {("key", PRODUCT)})
        self.assertEqual(e2e.text(e2e.entry_values(self.wine, "Old")["InstallLocation"]), folder)
        self.assertEqual(self.wine.listing(folder),
                         ["Demo.exe", "INSTALL.LOG", "Uninstall.exe", "readme.txt"])


if __name__ == "__main__":
    winetest.main()
