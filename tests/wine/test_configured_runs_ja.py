#!/usr/bin/env python3
"""A configured exe under ja_JP (code page 932): its boxes are UTF-16, so a
Japanese configuration reads right, with a kanji program name converted
exactly, and a French one reads right too, accents and all, where the
unconfigured exe's Windows-1252 bytes would be misread. A program name that
code page 932 does not read is never shown as another: the error box says,
in the configured language, that the uninstall does not run."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import expected  # noqa: E402
import programs  # noqa: E402
import scriptcheck  # noqa: E402
from test_configured import configure_on_linux  # noqa: E402
from expected import CLOSING_TEXT, CLOSING_TITLE, CONFIRM_TEXT, CONFIRM_TITLE  # noqa: E402

NAME = "\u8868\u8a08\u7b97"  # 表計算; 表 is 0x95 0x5C in code page 932


class ConfiguredUnderJapanese(scriptcheck.ScriptTestCase):
    def run_interactive(self, language, confirm_title, closing_title, name):
        configured = configure_on_linux(self.wine, ["--language", language, "--codepage", "932"],
                                        "Uninstall-%s.exe" % language)
        demo = winetest.install_demo(self.wine, "C:\\Apps\\" + name,
                                     files=(name + ".exe", "readme.txt"))
        self.wine.write_file(demo.uninstaller, configured)
        result = demo.run(b"", boxes=[Answer(confirm_title, unicode=True),
                                      Answer(closing_title, unicode=True)], label=language)
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(scriptcheck.wait_gone(self.wine, [demo.uninstaller, demo.folder]), [])
        return result

    def test_a_japanese_configuration_reads_right(self):
        result = self.run_interactive("ja", "\u30a2\u30f3\u30a4\u30f3\u30b9\u30c8\u30fc\u30eb"
                                            "\u306e\u78ba\u8a8d",
                                      "\u30a2\u30f3\u30a4\u30f3\u30b9\u30c8\u30fc\u30eb"
                                      "\u306e\u5b8c\u4e86", NAME)
        self.assertEqual(result.boxes[0].text.decode("utf-8"),
                         NAME + " \u3068\u305d\u306e\u3059\u3079\u3066\u306e\u30b3\u30f3\u30dd"
                                "\u30fc\u30cd\u30f3\u30c8\u3092\u5b8c\u5168\u306b\u524a\u9664"
                                "\u3057\u307e\u3059\u304b?")
        self.assertEqual(result.boxes[1].text.decode("utf-8"),
                         "\u30d7\u30ed\u30b0\u30e9\u30e0\u306f\u524a\u9664\u3055\u308c\u307e"
                         "\u3057\u305f\u3002")

    def test_a_french_configuration_reads_right_too(self):
        french = lambda text: text.decode("cp1252")
        result = self.run_interactive("fr", french(CONFIRM_TITLE), french(CLOSING_TITLE), "Demo")
        self.assertEqual(result.boxes[0].text.decode("utf-8"), french(CONFIRM_TEXT % b"Demo"))
        self.assertEqual(result.boxes[1].text.decode("utf-8"), french(CLOSING_TEXT))

    def test_a_name_the_code_page_does_not_read_gets_the_error_box(self):
        # 0x85 0x40: a lead byte, then a byte that makes no character of 932.
        configured = configure_on_linux(self.wine, ["--language", "en", "--exit-codes",
                                                    "--codepage", "932"], "Uninstall-en-codes.exe")
        folder = "C:\\Apps\\Bad"
        log = (b"C:\\Apps\\Bad\\Bad\x85\x40.exe\r\n" + folder.encode() + b"\\readme.txt\r\n")
        demo = winetest.install_demo(self.wine, folder, files=("readme.txt",), log=log)
        self.wine.write_file(demo.uninstaller, configured)
        programs.register(self.wine, "Other")
        before = programs.snapshot(self.wine, [folder], ["Other"])
        result = demo.run(b"", boxes=[Answer("Error", unicode=True)], label="unreadable")
        self.assertEqual(result.exit_code, expected.EXIT_CANNOT_RUN)
        self.assertEqual(len(result.boxes), 1)
        self.assertEqual(result.boxes[0].text, b"The program was not removed.")
        self.assertEqual(result.boxes[0].buttons, [b"OK"])
        self.assertEqual(programs.snapshot(self.wine, [folder], ["Other"]), before)


if __name__ == "__main__":
    winetest.main(locale="ja_JP.UTF-8")
