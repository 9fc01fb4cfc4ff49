#!/usr/bin/env python3
"""The removal script's paths under a French locale (code pages 1252 and
850): a folder whose name code page 850 can only best-fit gets no script,
since the best fit names another path (another program's exe and folder,
or a wildcard). The uninstall itself runs as usual; the uninstaller's exe
and its folder stay."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import programs  # noqa: E402
import scriptcheck  # noqa: E402

from expected import CLOSING_TEXT  # noqa: E402

# (what the case shows, our install folder, our program name, the other
# program's files that the best-fitted script names)
CASES = [
    ("an OE ligature (0x8C) becomes O", "C:\\Apps\\\u0152uvre", "Oeuvre",
     ["C:\\Apps\\Ouvre\\Remove.exe"]),
    ("an ellipsis (0x85) becomes a dot, which the system strips", "C:\\Apps\\Demo\u2026",
     "Demo", ["C:\\Apps\\Demo\\Remove.exe"]),
    ("a euro sign (0x80) becomes a ? wildcard", "C:\\Apps\\Jeu\u20ac", "Jeu",
     ["C:\\Apps\\JeuX\\Remove.exe"]),
]

# A script that was started deletes what it names within moments.
SETTLE_SECONDS = 3.0


class BestFitFolder(scriptcheck.ScriptTestCase):
    def test_a_folder_that_code_page_850_cannot_name_gets_no_script(self):
        for what, folder, name, others in CASES:
            with self.subTest(what):
                self.wine.remove_tree("C:\\Apps")
                for path in others:
                    self.wine.write_file(path, b"another program's\r\n")
                demo = programs.install(self.wine, folder, name, uninstaller_name="Remove.exe")
                with scriptcheck.ScriptKeeper(self.wine) as keeper:
                    result = demo.run(boxes=[Answer(scriptcheck.CONFIRM_TITLE),
                                             Answer(scriptcheck.CLOSING_TITLE)], label=name)
                    time.sleep(SETTLE_SECONDS)
                self.assertEqual(result.exit_code, 0)
                for path in others:
                    self.assertTrue(self.wine.exists(path), "%s was deleted" % path)
                    self.assertEqual(self.wine.read_file(path), b"another program's\r\n")
                # A script file may be made and dropped again before a byte is written.
                written = [keeper.text(i) for i in range(len(keeper.scripts))]
                self.assertEqual([text for text in written if text], [])
                self.assertEqual(scriptcheck.scripts_at(self.wine), [])
                # The uninstall itself: files, log and keys gone, the closing box.
                self.assertEqual(demo.remaining(), ["Remove.exe"])
                self.assertEqual([programs.key_state(self.wine, key)
                                  for key in programs.keys(name)], [None, None])
                self.assertEqual(result.boxes[1].text, CLOSING_TEXT)


if __name__ == "__main__":
    winetest.main(locale="fr_FR.UTF-8")
