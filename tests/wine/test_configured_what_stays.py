#!/usr/bin/env python3
"""What an exe configured to remove emptied folders leaves of other
programs, and the exit code that tells what stays. In a drive's root it
removes no folder (the desktop and another vendor's data folders stay);
beside another program's folder whose name differs in case only (distinct
under Wine, as where folders are case-sensitive) a log line spelt that way
removes none of that program's folders, not even one that was empty; a
read-only logged file goes (the unconfigured exe leaves it, with the
leftover warning); an uninstall entry with a subkey ends the run with 145,
not 0, a folder named with a dot, which the log does not name, keeps the
install folder with exit code 0, and a logged file held open ends the run
with 32 before anything changed.
Another program's files, folders and keys stay whole in every case."""

import os
import stat
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import expected  # noqa: E402
import programs  # noqa: E402
import scriptcheck  # noqa: E402
from test_configured import configure_on_linux  # noqa: E402

QUIET_FOLDERS = ["--remove-empty-folders", "--quiet-silent"]
OTHER = "C:\\Apps\\Other"


def make_read_only(session, path):
    """Wine shows a file without write permission as read-only."""
    host = session.host_path(path)
    os.chmod(host, stat.S_IMODE(os.stat(host).st_mode) & ~0o222)


class WhatStays(winetest.WineTestCase):
    @classmethod
    def setUpClass(cls):
        cls.configured = configure_on_linux(winetest.SESSION, QUIET_FOLDERS,
                                            "Uninstall-quiet-folders.exe")

    def setUp(self):
        # Another program, with its keys, that no run may touch.
        programs.install(self.wine, OTHER, "Other", files=("Other.exe", "data\\other.dat"))
        self.before = programs.snapshot(self.wine, [OTHER], ["Other"])

    def tearDown(self):
        self.assertEqual(programs.snapshot(self.wine, [OTHER], ["Other"]), self.before)

    def lay(self, folder, name, files, log_lines, configured=True):
        """An install of files below folder, its keys under name, and a log of
        its main file and log_lines (full paths): the configured exe, or the
        unconfigured one."""
        demo = programs.install(self.wine, folder, name, files=files)
        log = b"".join(line.encode() + b"\r\n" for line in [demo.files[0]] + log_lines)
        self.wine.write_file(demo.log_path, log)
        if configured:
            self.wine.write_file(demo.uninstaller, self.configured)
        return demo

    def test_in_a_drive_root_no_folder_is_removed(self):
        session = self.wine
        desktop = "C:\\users\\Public\\Desktop"
        shortcut = desktop + "\\RootDemo.lnk"
        cache = "C:\\ProgramData\\OtherVendor\\Cache"
        session.write_file(shortcut, b"shortcut")
        os.makedirs(session.host_path(cache))
        files = ["C:\\RootDemo.exe"]
        for path in files:
            session.write_file(path, b"content\r\n")
        log = b"".join(p.encode() + b"\r\n" for p in files + [shortcut, cache + "\\stale.tmp"])
        session.write_file("C:\\INSTALL.LOG", log)
        session.write_file("C:\\Uninstall.exe", self.configured)
        demo = winetest.DemoInstall(session, "C:", files, log, "C:\\INSTALL.LOG",
                                    "C:\\Uninstall.exe")

        result = demo.run(b"/S", relay=["kernel32.RemoveDirectoryA"], label="root")
        # The root holds more than the program, none of it logged: 0.
        self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_REMOVED, []))
        self.assertEqual(result.calls("RemoveDirectoryA"), [])
        for folder in (desktop, cache, "C:\\ProgramData\\OtherVendor"):
            self.assertTrue(os.path.isdir(session.host_path(folder)), folder)
        self.assertEqual(scriptcheck.wait_gone(session, files + [shortcut, demo.log_path,
                                                                 demo.uninstaller]), [])

    def test_a_folder_named_in_another_case_is_another_programs(self):
        session = self.wine
        # The other program's folder: its name differs from ours in case only.
        theirs = "C:\\Apps\\demo"
        session.write_file(theirs + "\\readme.txt", b"theirs")
        for empty in ("data", "cache"):
            os.makedirs(session.host_path(theirs + "\\" + empty))
        demo = self.lay("C:\\Apps\\Demo", "Demo", ("Demo.exe", "data\\f.txt", "maps\\m.map"),
                        [theirs + "\\data\\f.txt", theirs + "\\cache\\gone.tmp",
                         "C:\\Apps\\Demo\\maps\\m.map"])
        result = demo.run(b"/S", relay=["kernel32.RemoveDirectoryA"], label="case")
        # Our data\f.txt, logged in the other case, stays: no line names it
        # as Wine spells it, so the code is 0.
        self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_REMOVED, []))
        # Only our own emptied folder, named as our own path spells it.
        self.assertEqual([c.args[0].text for c in result.calls("RemoveDirectoryA")],
                         [b"C:\\Apps\\Demo\\maps"])
        self.assertEqual(session.listing(theirs), ["cache", "data", "readme.txt"])
        self.assertEqual(scriptcheck.wait_gone(session, [demo.uninstaller]), [])
        self.assertEqual(session.listing(demo.folder), ["data", "data\\f.txt"])

    def test_a_read_only_logged_file_goes_in_a_configured_exe_only(self):
        session = self.wine
        for configured in (True, False):
            with self.subTest(configured=configured):
                folder = "C:\\Apps\\ReadOnly" + ("" if configured else " unconfigured")
                name = "ReadOnly" if configured else "Unconfigured"
                demo = self.lay(folder, name, (name + ".exe", "readme.txt", "data\\ro.dat"),
                                [folder + "\\readme.txt", folder + "\\data\\ro.dat"],
                                configured=configured)
                make_read_only(session, folder + "\\readme.txt")
                make_read_only(session, folder + "\\data\\ro.dat")
                if configured:
                    result = demo.run(b"/S", label="readonly")
                    self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_REMOVED, []))
                    self.assertEqual(scriptcheck.wait_gone(session, [folder]), [])
                    continue
                # DeleteFileA alone refuses it: the leftover warning, exit code 0.
                result = demo.run(b"/S", boxes=[Answer(expected.LEFTOVER_TITLE)],
                                  label="readonly-unconfigured")
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(result.boxes[0].text, expected.LEFTOVER_TEXT % folder.encode())
                scriptcheck.wait_gone(session, [demo.uninstaller])
                self.assertEqual(session.listing(folder), ["data", "data\\ro.dat", "readme.txt"])

    def test_what_stays_of_the_programs_makes_the_exit_code_145(self):
        session = self.wine
        shortcut = "C:\\users\\Public\\Desktop\\Held.lnk"
        with self.subTest("a logged file held open"):
            session.write_file(shortcut, b"shortcut")
            held = self.lay("C:\\Apps\\Held", "Held", ("Held.exe", "readme.txt"),
                            ["C:\\Apps\\Held\\readme.txt", shortcut])
            with session.held_open(shortcut):
                result = held.run(b"/S", label="held")
            # A file in use: the run stops before it deletes anything.
            self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_FILES_IN_USE, []))
            self.assertTrue(session.exists(shortcut))
            for path in held.files + [held.log_path, held.uninstaller]:
                self.assertTrue(session.exists(path), path)

        with self.subTest("an uninstall entry with a subkey"):
            subkey = self.lay("C:\\Apps\\Subkey", "Subkey", ("Subkey.exe", "readme.txt"),
                              ["C:\\Apps\\Subkey\\readme.txt"])
            entry = programs.keys("Subkey")[0]
            session.reg("add", entry + "\\Components", "/v", "Core", "/d", "1", "/f")
            result = subkey.run(b"/S", label="subkey")
            self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_LEFTOVERS, []))
            self.assertEqual(session.reg("query", entry + "\\Components",
                                         check=False).returncode, 0)
            self.assertEqual(scriptcheck.wait_gone(session, [subkey.folder]), [])

        with self.subTest("a folder named with a dot"):
            dot = self.lay("C:\\Apps\\Dot", "Dot", ("Dot.exe", "readme.txt"),
                           ["C:\\Apps\\Dot\\readme.txt"])
            session.write_file("C:\\Apps\\Dot\\.cache\\c.bin", b"the program's cache")
            result = dot.run(b"/S", label="dot")
            # Not logged: the user's, as far as the exe can tell.
            self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_REMOVED, []))
            scriptcheck.wait_gone(session, [dot.uninstaller])
            self.assertEqual(session.listing(dot.folder), [".cache", ".cache\\c.bin"])

if __name__ == "__main__":
    winetest.main()
