#!/usr/bin/env python3
"""Paths cut by characters under a Japanese locale (code pages 932/932),
where a kanji's second byte may be 0x5C, a backslash's: the program name of
C:\\Apps\\<hyo 0x95 0x5C><kei><san>\\<the same>.exe is all three kanji, and an
uninstaller named <hyo>.exe reads the log beside it and names its folder
in the leftover warning."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import doublebyte  # noqa: E402
import scriptcheck  # noqa: E402

from expected import LEFTOVER_TEXT  # noqa: E402
HYO = "\u8868"  # 0x95 0x5C in code page 932


class CutByCharacters(scriptcheck.ScriptTestCase):
    def test_the_program_name_keeps_its_first_kanji(self):
        doublebyte.check_program_name(self, HYO + "\u8a08\u7b97", "\u8a08\u7b97")

    def test_the_leftover_warning_names_the_folder_of_a_kanji_named_exe(self):
        session = self.wine
        session.remove_tree("C:\\Apps")
        files = ["C:\\Apps\\Demo.exe", "C:\\Apps\\readme.txt"]
        for path in files:
            session.write_file(path, b"content\r\n")
        session.write_file("C:\\Apps\\notes.txt", b"added later\r\n")
        session.write_file("C:\\Apps\\INSTALL.LOG", b"".join(p.encode() + b"\r\n" for p in files))
        exe = "C:\\Apps\\" + HYO + ".exe"
        with open(session.exe, "rb") as f:
            session.write_file(exe, f.read())
        # The warning's title is not read back as it was in 932: its exact
        # bytes come from the trace.
        result = session.run(b'"' + exe.encode("cp932") + b'" /S', application=exe,
                             answer_others="Return", relay=["user32.MessageBoxA"],
                             label="leftover")
        self.assertEqual(result.exit_code, 0)
        texts = [call.args[1].text for call in result.calls("MessageBoxA")]
        self.assertEqual(texts, [LEFTOVER_TEXT % b"C:\\Apps"])
        self.assertEqual(scriptcheck.wait_gone(session, [exe, scriptcheck.SCRIPT]), [])
        self.assertEqual(session.listing("C:\\Apps"), ["notes.txt"])

    def test_a_line_that_ends_in_a_lone_lead_byte_deletes_nothing(self):
        # The system reads 0x81 with nothing after it as no byte of the line:
        # Wine drops it, so the line would delete a, and Windows may put the
        # code page's default character (U+30FB) in its place. Neither file
        # is the log's to delete.
        session = self.wine
        demo = self.install(files=["Demo.exe"])
        lone = demo.folder + "\\a"
        readings = [lone, lone + "\u30fb"]
        for path in readings:
            session.write_file(path, b"not in the log\r\n")
        log = demo.files[0].encode("cp932") + b"\r\n" + lone.encode("cp932") + b"\x81\r\n"
        session.write_file(demo.log_path, log)
        result = demo.run(b"/S", answer_others="Return", relay=["user32.MessageBoxA"],
                          label="lone")
        self.assertEqual(result.exit_code, 0)
        texts = [call.args[1].text for call in result.calls("MessageBoxA")]
        self.assertEqual(texts, [LEFTOVER_TEXT % demo.folder.encode("cp932")])
        self.assertEqual(scriptcheck.wait_gone(session, [demo.uninstaller, scriptcheck.SCRIPT]), [])
        self.assertEqual(sorted(session.listing(demo.folder)),
                         sorted(path.rsplit("\\", 1)[1] for path in readings))


if __name__ == "__main__":
    winetest.main(locale="ja_JP.UTF-8")
