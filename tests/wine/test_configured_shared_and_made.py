#!/usr/bin/env python3
"""A file two products share, and the folders and keys an installer made
outside the install folder, under a configured exe. The shared codec keeps
its SharedDLLs count: the first uninstall lowers it and leaves the file,
the last removes both. The Start-menu folder, the vendor's folders and the
vendor's key that the first product's installer made (log lines ending
with a backslash) go with the last product, deepest first; a made folder
that holds the user's own shortcut stays, and neither that nor a vendor key
that still holds another product's settings makes the exit code 145. The
unconfigured exe hands a made folder's line to DeleteFileA, which leaves it.
A made folder around the install folder goes after it, by the removal
script, when nothing else is in it."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import expected  # noqa: E402
import programs  # noqa: E402
import scriptcheck  # noqa: E402
from test_configured import configure_on_linux  # noqa: E402

SHARED_DLLS = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"
COMMON = "C:\\Program Files\\Common Files\\Lumen"
CODEC = COMMON + "\\Codec\\codec.dll"
MENU = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Lumen"
VENDOR_KEY = "HKCU\\Software\\Lumen"
OPTIONS = ["--quiet-silent", "--remove-empty-folders", "--settings-key", "Software\\Lumen"]


def count(session, path):
    """The SharedDLLs count of path in the 32-bit view, None without one."""
    done = session.reg("query", SHARED_DLLS, "/v", path, check=False)
    if done.returncode != 0:
        return None
    for line in done.stdout.decode(errors="replace").splitlines():
        if "REG_DWORD" in line:
            return int(line.split()[-1], 16)
    return None


class SharedAndMade(winetest.WineTestCase):
    @classmethod
    def setUpClass(cls):
        cls.configured = configure_on_linux(winetest.SESSION, OPTIONS, "Uninstall-shared.exe")

    def product(self, name, extra_files, lines):
        """A product in C:\\Apps\\NAME, its settings key under the vendor's
        key, a log of its files and lines, and the configured exe."""
        folder = "C:\\Apps\\" + name
        demo = programs.install(self.wine, folder, name, files=(name + ".exe", "readme.txt"))
        for path in extra_files:
            self.wine.write_file(path, b"content")
        self.wine.reg("add", VENDOR_KEY + "\\" + name, "/v", "Theme", "/d", "dark", "/f")
        log = b"".join(line.encode() + b"\r\n" for line in demo.files + lines)
        self.wine.write_file(demo.log_path, log)
        self.wine.write_file(demo.uninstaller, self.configured)
        return demo

    def test_the_last_product_takes_the_shared_file_and_what_its_installer_made(self):
        session = self.wine
        link = MENU + "\\Alpha.lnk"
        data = COMMON + "\\Data\\alpha.dat"
        mine = "C:\\ProgramData\\Lumen Cache\\mine.txt"
        # Alpha's installer made the vendor's folders and key; Beta's found
        # them and only raised the codec's count.
        alpha = self.product("Alpha", [link, data, CODEC], [
            MENU + "\\", link, COMMON + "\\", COMMON + "\\Codec\\", COMMON + "\\Data\\", data,
            CODEC, "C:\\ProgramData\\Lumen Cache\\", "HKEY_CURRENT_USER\\Software\\Lumen\\"])
        beta = self.product("Beta", [], [CODEC])
        session.write_file(mine, b"the user's own")
        session.reg("add", SHARED_DLLS, "/v", CODEC, "/t", "REG_DWORD", "/d", "2", "/f")

        result = beta.run(b"/S", label="beta")
        self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_REMOVED, []))
        self.assertTrue(session.exists(CODEC))
        self.assertEqual(count(session, CODEC), 1)
        # Alpha's settings keep the vendor's key.
        self.assertIsNotNone(programs.key_state(session, VENDOR_KEY + "\\Alpha"))
        self.assertIsNone(programs.key_state(session, VENDOR_KEY + "\\Beta"))
        self.assertEqual(scriptcheck.wait_gone(session, [beta.folder]), [])

        result = alpha.run(b"/S", relay=["kernel32.RemoveDirectoryA"], label="alpha")
        self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_REMOVED, []))
        self.assertFalse(session.exists(CODEC))
        self.assertIsNone(count(session, CODEC))
        for gone in (MENU, COMMON):
            self.assertFalse(session.exists(gone), gone)
        self.assertIsNone(programs.key_state(session, VENDOR_KEY))
        # The deepest first (by their number of names), after the emptied
        # folders of the install folder.
        removed = [c.args[0].text for c in result.calls("RemoveDirectoryA")]
        made = [p.encode() for p in (MENU, COMMON + "\\Codec", COMMON + "\\Data", COMMON,
                                     "C:\\ProgramData\\Lumen Cache")]
        self.assertEqual([r for r in removed if r in made], made)
        self.assertTrue(session.exists(mine))
        self.assertEqual(scriptcheck.wait_gone(session, [alpha.folder]), [])

    def test_a_made_folder_around_the_install_folder_goes_after_it(self):
        session = self.wine
        vendor = "C:\\Program Files\\Lumen Apps"
        for other in (False, True):
            with self.subTest(another_programs_file=other):
                folder = vendor + ("\\Delta" if other else "\\Gamma")
                demo = programs.install(session, folder, "Gamma" if not other else "Delta")
                if other:
                    session.write_file(vendor + "\\Other\\other.dat", b"another program's")
                session.write_file(demo.log_path, b"".join(
                    line.encode() + b"\r\n" for line in demo.files + [vendor + "\\"]))
                session.write_file(demo.uninstaller, self.configured)
                result = demo.run(b"/S", label="around")
                self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_REMOVED, []))
                self.assertEqual(scriptcheck.wait_gone(session, [folder]), [])
                if other:
                    self.assertTrue(session.exists(vendor + "\\Other\\other.dat"))
                else:
                    self.assertEqual(scriptcheck.wait_gone(session, [vendor]), [])

    def test_the_unconfigured_exe_leaves_a_made_folder(self):
        session = self.wine
        folder = "C:\\Apps\\Plain"
        demo = winetest.install_demo(session, folder=folder, files=("Plain.exe", "readme.txt"))
        session.write_file(MENU + " Plain\\Plain.lnk", b"shortcut")
        session.write_file(demo.log_path, b"".join(
            line.encode() + b"\r\n" for line in demo.files + [
                MENU + " Plain\\Plain.lnk", MENU + " Plain\\",
                "HKEY_CURRENT_USER\\Software\\Lumen Plain\\"]))
        session.reg("add", "HKCU\\Software\\Lumen Plain", "/f")
        result = demo.run(b"/S", relay=["kernel32.DeleteFileA"], label="plain")
        self.assertEqual((result.exit_code, result.boxes), (0, []))
        deleted = [c.args[0].text for c in result.calls("DeleteFileA")]
        self.assertIn((MENU + " Plain\\").encode(), deleted)
        self.assertTrue(os.path.isdir(session.host_path(MENU + " Plain")))
        self.assertFalse(session.exists(MENU + " Plain\\Plain.lnk"))
        self.assertIsNotNone(programs.key_state(session, "HKCU\\Software\\Lumen Plain"))
        scriptcheck.wait_gone(session, [demo.uninstaller])


if __name__ == "__main__":
    winetest.main()
