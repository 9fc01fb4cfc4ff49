#!/usr/bin/env python3
"""The removal script under a Japanese locale, where Wine's ANSI and OEM
code pages are both 932: an uninstaller named C:\\Apps\\<kanji 0x95 0x5C>.exe.
The own path is cut by characters, so the kanji's second byte is never
taken for a backslash: the log read is C:\\Apps\\INSTALL.LOG and the script
removes C:\\Apps."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import scriptcheck  # noqa: E402
from scriptcheck import SCRIPT  # noqa: E402

KANJI = b"\x95\x5c"  # U+8868 in code page 932; its second byte is a backslash's


class DoubleByteCodePage(scriptcheck.ScriptTestCase):
    def test_the_folder_of_a_kanji_named_exe_is_removed(self):
        session = self.wine
        folder = b"C:\\Apps"
        exe = folder + b"\\" + KANJI + b".exe"
        log_path = folder + b"\\INSTALL.LOG"
        session.remove_tree("C:\\Apps")
        files = [folder + b"\\Demo.exe", folder + b"\\readme.txt"]
        for path in files:
            session.write_file(path, b"content\r\n")
        log = b"".join(p + b"\r\n" for p in files)
        session.write_file(log_path, log)
        with open(session.exe, "rb") as f:
            session.write_file(exe, f.read())
        demo = winetest.DemoInstall(session, "C:\\Apps", files, log, log_path,
                                    exe.decode("cp932"))

        code, writes = scriptcheck.traced_run(session, demo)
        self.assertEqual(code, 0)
        self.assertEqual(b"".join(writes), scriptcheck.script_for(exe, folder))
        # The logged files and the log went in the run, the rest with the script.
        left = scriptcheck.wait_gone(session, [exe, log_path, "C:\\Apps", SCRIPT])
        self.assertEqual(left, [])


if __name__ == "__main__":
    winetest.main(locale="ja_JP.UTF-8")
