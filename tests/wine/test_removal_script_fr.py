#!/usr/bin/env python3
"""The removal script under a French locale, where Wine's code pages are
1252 (ANSI) and 850 (OEM): the paths in the script are in the OEM code page,
and the command interpreter, which reads them so, removes everything."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import scriptcheck  # noqa: E402
from scriptcheck import SCRIPT  # noqa: E402


class OemCodePage(scriptcheck.ScriptTestCase):
    def test_an_accented_folder_is_written_in_the_oem_code_page(self):
        folder = "C:\\Program Files\\Caf\u00e9 D\u00e9mo"
        demo = self.install(folder=folder)
        code, writes = scriptcheck.traced_run(self.wine, demo)
        self.assertEqual(code, 0)
        own = (folder + "\\Uninstall.exe").encode("cp850")
        self.assertIn(b"Caf\x82 D\x82mo", own)
        self.assertEqual(b"".join(writes), scriptcheck.script_for(own, folder.encode("cp850")))
        left = scriptcheck.wait_gone(self.wine, [demo.uninstaller, demo.folder, SCRIPT])
        self.assertEqual(left, [])

    def test_a_folder_whose_oem_form_breaks_the_quotes_gets_no_script(self):
        # Code page 850 has no curly quotes: its best fit makes plain ones of
        # them, and the rest of the name would run as commands from C:\.
        folder = "C:\\Program Files\\a\u201c & mkdir pwned & \u201cb"
        demo = self.install(folder=folder)
        result = demo.run(b"/S", label="curly")
        self.assertEqual(result.exit_code, 0)
        # A script, had one been started, deletes the exe within moments.
        time.sleep(3)
        self.assertFalse(self.wine.exists(SCRIPT))
        self.assertFalse(self.wine.exists("C:\\pwned"))
        self.assertEqual(self.wine.listing(demo.folder), ["Uninstall.exe"])


if __name__ == "__main__":
    winetest.main(locale="fr_FR.UTF-8")
