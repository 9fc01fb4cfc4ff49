#!/usr/bin/env python3
"""${UninstallerRemovePrevious} as an upgrade from 2.1 to 2.2, in the same
folder and into another one: the settings' values stay as they were; a file
2.1 installed that 2.2 does not is gone, one both install is 2.2's; an
upgrade stopped midway (by the include, or by the user's Abort on a file
that cannot be written) leaves 2.1 whole, its entry and log as they were,
and 2.1 then uninstalls as before; a file of 2.1 that stays after the
upgrade (not one in use, which stops the upgrade before it writes) is told
in a message of its own."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import installer_e2e as e2e  # noqa: E402

REMOVE_PREVIOUS = ["${UninstallerRemovePrevious}"]
SETTINGS_PARENT = "Software\\Lumenhaus"
ROLLBACK_ON_FAILURE = ["Function .onInstFailed", "  ${UninstallerRollback}", "FunctionEnd"]

EARLIER = [("Demo.exe", b"2.1"), ("readme.txt", b"2.1"), ("old.dll", b"2.1"),
           ("data\\maps\\old.map", b"2.1"), ("data\\kept.dat", b"2.1")]
LATER = [("Demo.exe", b"2.2"), ("readme.txt", b"2.2"), ("data\\kept.dat", b"2.2"),
         ("new.txt", b"2.2")]

# Where 2.1 and 2.2 go: one folder, or two; each case its own folders and
# key name, so that a case that fails leaves the next one as it found it.
PLACES = [("same folder", "", ""), ("another folder", " 2.1", " 2.2")]


def places(test):
    """(case, key name, 2.1's folder, 2.2's folder) for each place."""
    for n, (where, earlier, later) in enumerate(PLACES):
        key = "%s%d" % (test, n)
        folder = "C:\\Program Files\\Lumenhaus " + key
        yield where, key, folder + earlier, folder + later


# The program's settings, which the user made after installing 2.1.
SETTINGS_VALUES = [("Son", "REG_DWORD", "1"), ("Theme", "REG_SZ", "sombre"),
                   ("Recent", "REG_SZ", "C:\\Users\\Public\\Documents\\carte.txt")]


def defines(key, number):
    return ['UNINSTALLER_KEY_NAME "%s"' % key, 'UNINSTALLER_VERSION "%s"' % number,
            'UNINSTALLER_SETTINGS_KEY "%s"' % SETTINGS_PARENT]


class RemovePreviousUpgrades(winetest.WineTestCase):
    def install_earlier(self, key, folder):
        """2.1 installed, and the user's settings: returns their tree."""
        setup = e2e.build_installer(self.wine, EARLIER, "Demo", defines=defines(key, "2.1"),
                                    before=REMOVE_PREVIOUS)
        self.assertEqual(e2e.run_installer(self.wine, setup, folder, "setup-2.1"), 0)
        settings = "HKCU\\%s\\%s" % (SETTINGS_PARENT, key)
        for name, kind, data in SETTINGS_VALUES:
            self.wine.reg("add", settings, "/v", name, "/t", kind, "/d", data, "/f")
        tree = self.settings(key)
        self.assertEqual(len([item for item in tree if item[0] == "value"]), 3)
        return tree

    def settings(self, key):
        return e2e.reg_tree(self.wine, "HKCU", SETTINGS_PARENT + "\\" + key, "64")

    def later(self, key, files=LATER, **script):
        return e2e.build_installer(self.wine, files, "Demo", defines=defines(key, "2.2"),
                                   before=REMOVE_PREVIOUS, **script)

    def test_an_upgrade_keeps_the_settings_and_removes_what_the_later_version_dropped(self):
        for where, key, earlier, later in places("Kept"):
            with self.subTest(where):
                before = e2e.snapshot(self.wine)
                settings = self.install_earlier(key, earlier)
                setup = self.later(key)
                self.assertEqual(e2e.run_installer(self.wine, setup, later, "setup-2.2"), 0)

                self.assertEqual(self.settings(key), settings)
                # The emptied maps folder went with old.map.
                self.assertEqual(self.wine.listing(later),
                                 sorted(["Demo.exe", "INSTALL.LOG", "Uninstall.exe", "data",
                                         "data\\kept.dat", "new.txt", "readme.txt"]))
                for name, content in LATER:
                    self.assertEqual(self.wine.read_file(later + "\\" + name), content)
                if earlier != later:
                    self.assertFalse(self.wine.exists(earlier))
                # Nothing of 2.1 is carried: it is gone.
                paths = [later + "\\" + f for f, _ in LATER]
                self.assertEqual(self.wine.read_file(later + "\\INSTALL.LOG"),
                                 e2e.log_of(self.wine, paths))
                entry = e2e.entry_values(self.wine, key)
                self.assertEqual(e2e.text(entry["InstallLocation"]), later)
                self.assertEqual(e2e.text(entry["DisplayVersion"]), "2.2")

                demo = e2e.installed(self.wine, later, [f for f, _ in LATER])
                e2e.assert_quiet_uninstall(self, key, demo, before,
                                           kept_keys=["HKCU\\" + SETTINGS_PARENT])

    def assert_earlier_whole(self, key, earlier, settings, log, entry, before):
        """2.1 as it was: its files and their bytes, log, entry and
        settings; then its uninstall removes it."""
        self.assertEqual(self.wine.listing(earlier),
                         sorted(["Demo.exe", "INSTALL.LOG", "Uninstall.exe", "data",
                                 "data\\kept.dat", "data\\maps", "data\\maps\\old.map",
                                 "old.dll", "readme.txt"]))
        # The files 2.2 had overwritten have 2.1's bytes back.
        for name, content in EARLIER:
            self.assertEqual(self.wine.read_file(earlier + "\\" + name), content, name)
        self.assertEqual(self.wine.read_file(earlier + "\\INSTALL.LOG"), log)
        self.assertEqual(e2e.entry_values(self.wine, key), entry)
        self.assertEqual(self.settings(key), settings)
        demo = e2e.installed(self.wine, earlier, [f for f, _ in EARLIER])
        e2e.assert_quiet_uninstall(self, key, demo, before,
                                   kept_keys=["HKCU\\" + SETTINGS_PARENT])

    def stop_by_the_include(self, key, later):
        """2.2, whose last file's path is longer than the uninstaller reads."""
        too_long = "z" * (260 - len(later + "\\")) + ".txt"
        setup = self.later(key, LATER + [(too_long, b"refused")])
        self.assertEqual(e2e.run_installer(self.wine, setup, later, "setup-2.2"),
                         e2e.INSTALL_STOPPED)

    def stop_by_the_user(self, key, later):
        """2.2 interactively, a folder where it writes new.txt: the file
        cannot be written, and Return on NSIS's box presses Abort."""
        blocked = later + "\\new.txt"
        os.makedirs(self.wine.host_path(blocked))
        setup = self.later(key, settings=ROLLBACK_ON_FAILURE)
        exit_code, titles, boxes = e2e.run_installer_interactive(self, setup, later)
        self.assertNotEqual(exit_code, 0, titles)
        self.assertEqual(len(boxes), 1, titles)
        self.assertIn("new.txt", boxes[0].text.decode("utf-8"))
        # The test's own folders: nothing of 2.2 is left in them.
        self.wine.remove_tree(blocked)
        if self.wine.listing(later) == [] and "2.2" in later:
            self.wine.remove_tree(later)

    def test_an_upgrade_stopped_midway_leaves_the_earlier_version_whole(self):
        for how, stop in [("Halted", self.stop_by_the_include), ("Aborted", self.stop_by_the_user)]:
            for where, key, earlier, later in places(how):
                with self.subTest(how=how, where=where):
                    before = e2e.snapshot(self.wine)
                    settings = self.install_earlier(key, earlier)
                    log = self.wine.read_file(earlier + "\\INSTALL.LOG")
                    entry = e2e.entry_values(self.wine, key)
                    stop(key, later)
                    if earlier != later:
                        self.assertFalse(self.wine.exists(later))
                    self.assert_earlier_whole(key, earlier, settings, log, entry, before)

    def test_an_earlier_file_that_stays_is_told_in_a_message_of_its_own(self):
        for where, key, earlier, later in places("Held"):
            with self.subTest(where):
                settings = self.install_earlier(key, earlier)
                setup = self.later(key)
                # Where 2.1's old.dll was, a folder of the user's: nothing
                # holds it, so the upgrade goes on (a file in use stops it
                # first: test_installer_files_in_use.py), and no deletion of
                # the file removes it.
                held = earlier + "\\old.dll"
                os.remove(self.wine.host_path(held))
                self.wine.write_file(held + "\\notes.txt", b"the user's")
                exit_code, titles, boxes = e2e.run_installer_interactive(self, setup, later)
                # 2.2 is installed; only the message says that 2.1 is not gone whole.
                self.assertEqual((exit_code, len(boxes)), (0, 1), titles)
                message = boxes[0].text.decode("utf-8")
                self.assertIn("could not be removed whole", message)
                self.assertIn(held, message)
                self.assertTrue(self.wine.exists(held))
                self.assertEqual(self.wine.read_file(later + "\\Demo.exe"), b"2.2")
                self.assertEqual(e2e.text(e2e.entry_values(self.wine, key)["InstallLocation"]),
                                 later)
                self.assertEqual(self.settings(key), settings)
                # In 2.1's folder, which is 2.2's, the file's line is in the
                # new log, and the uninstall removes it; elsewhere it stays.
                log = self.wine.read_file(later + "\\INSTALL.LOG")
                self.assertEqual(held.encode() + b"\r\n" in log, earlier == later)
                # The user takes the folder away, as the message asks; the
                # uninstall then leaves nothing of 2.2.
                self.wine.remove_tree(held)
                demo = e2e.installed(self.wine, later, [f for f, _ in LATER])
                e2e.assert_quiet_uninstall(self, key, demo)


if __name__ == "__main__":
    winetest.main()
