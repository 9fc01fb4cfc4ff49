#!/usr/bin/env python3
"""The configurable Uninstall.exe as built, whose configuration sets
nothing, under Wine: it behaves as the plain exe does, with the same French
ANSI boxes and exit code 0, on a whole uninstall and on the error path."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import programs  # noqa: E402
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402

from expected import (CLOSING_TEXT, CLOSING_TITLE, CONFIRM_TEXT, CONFIRM_TITLE,  # noqa: E402
                      ERROR_TEXT, ERROR_TITLE, LEFTOVER_TEXT, LEFTOVER_TITLE)

IDOK, IDYES, IDNO = 1, 6, 7


class ConfigurableImage(winetest.WineTestCase):
    def install(self, **kwargs):
        """The demo install, its Uninstall.exe the configurable image."""
        demo = super().install(**kwargs)
        with open(self.wine.configurable_exe, "rb") as f:
            self.wine.write_file(demo.uninstaller, f.read())
        return demo

    def test_the_whole_uninstall_is_the_plain_exes(self):
        demo = self.install()
        programs.register(self.wine, "Demo", folder=demo.folder)
        # A file the user added keeps the folder: the leftover box.
        self.wine.write_file(demo.folder + "\\notes.txt", b"mine\r\n")
        result = demo.run(boxes=[Answer(CONFIRM_TITLE), Answer(LEFTOVER_TITLE),
                                 Answer(CLOSING_TITLE)], label="configurable-yes")
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(len(result.boxes), 3, result.boxes)
        self.assertBox(result.boxes[0], CONFIRM_TITLE, CONFIRM_TEXT % b"Demo", [IDYES, IDNO])
        folder = demo.folder.encode(self.wine.codepage)
        self.assertBox(result.boxes[1], LEFTOVER_TITLE, LEFTOVER_TEXT % folder, [IDOK])
        self.assertBox(result.boxes[2], CLOSING_TITLE, CLOSING_TEXT, [IDOK])
        for path in demo.files + [demo.log_path]:
            self.assertFalse(self.wine.exists(path), path)
        self.assertTrue(self.wine.exists(demo.folder + "\\notes.txt"))
        for key in programs.keys("Demo"):
            self.assertIsNone(programs.key_state(self.wine, key), key)

    def test_no_log_shows_the_french_error_box_and_exits_0_in_both_modes(self):
        for arguments in (b"", b"/S"):
            with self.subTest(arguments=arguments):
                demo = self.install(with_log=False)
                before = demo.remaining()
                result = demo.run(arguments, boxes=[Answer(ERROR_TITLE)],
                                  label="configurable-nolog")
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(len(result.boxes), 1, result.boxes)
                self.assertBox(result.boxes[0], ERROR_TITLE, ERROR_TEXT, [IDOK])
                self.assertEqual(demo.remaining(), before)


if __name__ == "__main__":
    winetest.main()
