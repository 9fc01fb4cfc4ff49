#!/usr/bin/env python3
"""An uninstaller directly in a drive's root, C:\\Uninstall.exe, started with
its current directory on another drive: its removal script, D:\\DelUS.bat,
deletes the exe and itself and removes no folder. The command interpreter
reads a bare "C:" as drive C's current directory, which the environment's
"=C:" entry gives: that folder must stay."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import scriptcheck  # noqa: E402

FILES = ["C:\\Root.exe", "C:\\Root.ini"]
EMPTY = "C:\\Some\\Empty"
SCRIPT = "D:\\DelUS.bat"


class DriveRoot(winetest.WineTestCase):
    def test_a_drive_root_install_removes_no_folder(self):
        session = self.wine
        session.add_drive("D:")
        os.makedirs(session.host_path(EMPTY))
        for path in FILES:
            session.write_file(path, b"content\r\n")
        log = b"".join(path.encode() + b"\r\n" for path in FILES)
        session.write_file("C:\\INSTALL.LOG", log)
        with open(session.exe, "rb") as f:
            session.write_file("C:\\Uninstall.exe", f.read())
        demo = winetest.DemoInstall(session, "C:", FILES, log, "C:\\INSTALL.LOG",
                                    "C:\\Uninstall.exe")

        with scriptcheck.ScriptKeeper(session, "D:\\") as keeper:
            # The root holds more than the program: the leftover warning comes.
            result = demo.run(b"/S", boxes=[Answer(scriptcheck.LEFTOVER_TITLE)],
                              directory="D:\\", environment={"=C:": EMPTY}, label="root")
            left = scriptcheck.wait_gone(session, [demo.uninstaller, SCRIPT])
        self.assertEqual(result.exit_code, 0)
        self.assertTrue(session.exists(EMPTY), "%s was removed" % EMPTY)
        self.assertEqual(left, [])
        self.assertEqual(keeper.names(), ["DelUS.bat"])
        self.assertEqual(keeper.text(), scriptcheck.script_for(b"C:\\Uninstall.exe", None,
                                                               SCRIPT.encode()))
        for path in FILES + [demo.log_path]:
            self.assertFalse(session.exists(path), path)


if __name__ == "__main__":
    winetest.main()
