#!/usr/bin/env python3
"""The program name cut by characters under a Chinese locale (code pages
936/936, GBK), where <cheng U+8AA0> is 0xD5 0x5C: the program
C:\\Apps\\<cheng><xin>\\<cheng><xin>.exe is named by both characters."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import doublebyte  # noqa: E402
import scriptcheck  # noqa: E402


class CutByCharacters(scriptcheck.ScriptTestCase):
    def test_the_program_name_keeps_its_first_character(self):
        doublebyte.check_program_name(self, "\u8aa0\u4fe1", "\u4fe1")


if __name__ == "__main__":
    winetest.main(locale="zh_CN.UTF-8")
