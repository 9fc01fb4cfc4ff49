#!/usr/bin/env python3
"""A configured exe while the program is in use, under Wine: with the
program's exe running, or a DLL of it loaded by another program, a quiet
/S run changes nothing and exits 32 (files, both keys and Uninstall.exe all
stay); an interactive run shows the files-in-use box with Retry and Cancel,
Cancel keeps everything, and Retry once the program ended removes it all.

Wine 8 refuses the deletion of a running exe and of a loaded DLL, as
Windows does (the conformance suite holds this). Its Restart Manager starts
sessions but lists no program, so the box names the program itself, as it
does wherever the system cannot tell."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import programs  # noqa: E402
import scriptcheck  # noqa: E402
from test_configured import configure_on_linux  # noqa: E402
import expected  # noqa: E402

NAME = "Atelier"
FILES = (NAME + ".exe", "codec.dll", "readme.txt", "data\\base.pak")
QUIET = ["--language", "en", "--remove-empty-folders", "--quiet-silent"]
ASKING = ["--language", "en", "--remove-empty-folders", "--exit-codes"]

CONFIRM = "Confirm Uninstall"
IN_USE = "Files in Use"
CLOSING = "Program Removed"
IN_USE_TEXT = (b"Some files of this program are in use. Close Atelier, then click Retry, "
               b"or click Cancel to keep the program.")


class FilesInUse(scriptcheck.ScriptTestCase):
    def install_atelier(self, arguments, folder):
        """Atelier with its real exe (run_program) and DLL, its keys and a
        configured Uninstall.exe."""
        demo = programs.install(self.wine, folder, NAME, files=FILES)
        program = self.wine.read_file(self.wine.helper("run_program"))
        with open(os.path.join(os.path.dirname(self.wine.launcher), "codec.dll"), "rb") as f:
            codec = f.read()
        self.wine.write_file(demo.folder + "\\" + NAME + ".exe", program)
        self.wine.write_file(demo.folder + "\\codec.dll", codec)
        self.wine.write_file(demo.uninstaller, configure_on_linux(
            self.wine, arguments, "Uninstall-%s.exe" % arguments[-1].strip("-")))
        return demo

    def in_use(self, demo, how):
        """The program's exe running, or its DLL loaded by another program."""
        if how == "exe":
            return self.wine.running(demo.folder + "\\" + NAME + ".exe")
        return self.wine.running(self.wine.helper("run_program"), demo.folder + "\\codec.dll")

    def snapshot(self, demo):
        return programs.snapshot(self.wine, [demo.folder], [NAME])

    def assertAllGone(self, demo):
        self.assertEqual(scriptcheck.wait_gone(self.wine, [demo.uninstaller, demo.folder,
                                                           scriptcheck.SCRIPT]), [])
        for key in programs.keys(NAME):
            self.assertNotEqual(self.wine.reg("query", key, check=False).returncode, 0, key)

    def test_a_quiet_run_changes_nothing_while_the_program_is_in_use(self):
        for how in ("exe", "dll"):
            with self.subTest(how):
                demo = self.install_atelier(QUIET, "C:\\Program Files\\Atelier " + how)
                before = self.snapshot(demo)
                with self.in_use(demo, how):
                    result = demo.run(b"/S", label="quiet-" + how,
                                      relay=["kernel32.LoadLibraryExA", "kernel32.FreeLibrary"])
                    self.assertEqual((result.exit_code, result.boxes),
                                     (expected.EXIT_FILES_IN_USE, []))
                    self.assertEqual(self.snapshot(demo), before)
                # The Restart Manager, from the system folder alone, loaded
                # (under the exe's restricted DLL search) and let go.
                loads = result.calls("LoadLibraryExA")
                self.assertEqual([c.args[0].text.lower() for c in loads],
                                 [b"c:\\windows\\system32\\rstrtmgr.dll"])
                self.assertNotIn(loads[0].retval, (None, 0))
                self.assertEqual(len(result.calls("FreeLibrary")), 1)
                # Once the program ended, the same run removes everything.
                result = demo.run(b"/S", label="quiet-after-" + how)
                self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_REMOVED, []))
                self.assertAllGone(demo)

    def test_cancel_keeps_everything_and_retry_after_the_end_removes_it(self):
        for how in ("exe", "dll"):
            with self.subTest(how):
                demo = self.install_atelier(ASKING, "C:\\Program Files\\Atelier " + how)
                before = self.snapshot(demo)
                with self.in_use(demo, how) as end:
                    result = demo.run(b"", boxes=[Answer(CONFIRM, unicode=True),
                                                  Answer(IN_USE, "Escape", unicode=True)],
                                      label="cancel-" + how)
                    self.assertEqual(result.exit_code, expected.EXIT_ANSWERED_NO)
                    box = result.boxes[1]
                    self.assertEqual(box.text, IN_USE_TEXT)
                    self.assertEqual(box.buttons, [b"&Retry", b"Cancel"])
                    self.assertEqual(self.snapshot(demo), before)

                    # Retry while it still runs asks again; Retry once the
                    # user closed it goes on.
                    result = demo.run(b"", boxes=[Answer(CONFIRM, unicode=True),
                                                  Answer(IN_USE, "Return", unicode=True),
                                                  Answer(IN_USE, "Return", before=end,
                                                         unicode=True),
                                                  Answer(CLOSING, unicode=True)],
                                      label="retry-" + how)
                self.assertEqual(result.exit_code, expected.EXIT_REMOVED)
                self.assertAllGone(demo)


if __name__ == "__main__":
    winetest.main()
