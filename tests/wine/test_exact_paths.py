#!/usr/bin/env python3
"""Paths that name exactly what they mean, under code page 1252: an
uninstaller whose folder the ANSI code page cannot name, beside another
program installed where the system's best fit of that name points, shows
the error box and changes nothing; and log lines that are not full paths
are never deleted, wherever the uninstaller was started from."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import programs  # noqa: E402
import scriptcheck  # noqa: E402

from expected import CONFIRM_TEXT, ERROR_TEXT, ERROR_TITLE  # noqa: E402
IDOK = 1

# A fullwidth D (U+FF24): code page 1252 has none, and GetModuleFileNameA
# gives its best fit, a plain D.
OWN_FOLDER = "C:\\Apps\\\uff24emo"
OTHER_FOLDER = "C:\\Apps\\Demo"
# Our own program's files lie where 1252 names them exactly.
OWN_FILES = ("C:\\Apps\\Wide\\Wide.exe", "C:\\Apps\\Wide\\readme.txt")

# The uninstaller's current directory in the tests of relative lines, and
# what the files lying where those lines would lead from it hold.
START = "C:\\Work\\Here"
NOT_THE_PROGRAMS = b"not the program's\r\n"


class ExactPathsTestCase(scriptcheck.ScriptTestCase):
    def wait_for_scripts(self):
        """Lets a removal script that was started do its work first."""
        scriptcheck.wait_gone(self.wine, scriptcheck.scripts_at(self.wine))


class BestFitOwnPath(ExactPathsTestCase):
    maxDiff = None

    def install_both(self):
        session = self.wine
        session.remove_tree("C:\\Apps")
        programs.install(session, OTHER_FOLDER, "Demo")
        for path in OWN_FILES:
            session.write_file(path, b"ours\r\n")
        session.write_file(OWN_FOLDER + "\\INSTALL.LOG",
                           b"".join(p.encode("cp1252") + b"\r\n" for p in OWN_FILES))
        with open(session.exe, "rb") as f:
            session.write_file(OWN_FOLDER + "\\Uninstall.exe", f.read())
        programs.register(session, "Wide")

    def test_an_own_path_that_code_page_1252_cannot_name_changes_nothing(self):
        for arguments in ("", " /S"):
            with self.subTest(arguments=arguments):
                self.install_both()
                before = programs.snapshot(self.wine, ["C:\\Apps"], ["Demo", "Wide"])
                exe = OWN_FOLDER + "\\Uninstall.exe"
                # Started by its true name: an ANSI command line would already
                # be best-fitted.
                result = self.wine.run('"%s"%s' % (exe, arguments), application=exe,
                                       unicode=True, answer_others="Return", label="bestfit")
                self.assertEqual(result.exit_code, 0)
                self.wait_for_scripts()
                self.assertEqual(programs.snapshot(self.wine, ["C:\\Apps"], ["Demo", "Wide"]),
                                 before)
                self.assertEqual([box.title for box in result.boxes], [ERROR_TITLE])
                self.assertBox(result.boxes[0], ERROR_TITLE, ERROR_TEXT, [IDOK])
                self.assertEqual(scriptcheck.scripts_at(self.wine), [])


class RelativeLines(ExactPathsTestCase):
    # A line that is not a full path, and the file it would name from START.
    RELATIVE = [
        (b"a.txt", START + "\\a.txt"),
        (b"..\\up.txt", "C:\\Work\\up.txt"),
        (b"\\root.txt", "C:\\root.txt"),
        (b"C:drive.txt", START + "\\drive.txt"),
    ]

    def lay_out(self, first_line=None, first_file=None):
        """Rel installed with its log: the first line (the full path of its
        main file, unless given), every relative line, then the full path of
        its readme; a file at each place a relative line would name."""
        session = self.wine
        session.remove_tree("C:\\Work")
        for _, path in self.RELATIVE + ([(first_line, first_file)] if first_file else []):
            session.write_file(path, NOT_THE_PROGRAMS)
        session.installs += 1
        demo = programs.install(session, "C:\\Apps\\Rel %d" % session.installs, "Rel",
                                files=("readme.txt",) if first_line else ("Rel.exe", "readme.txt"))
        full = [path.encode("cp1252") for path in demo.files]
        lines = [first_line or full.pop(0)] + [line for line, _ in self.RELATIVE] + full
        session.write_file(demo.log_path, b"".join(line + b"\r\n" for line in lines))
        return demo

    def assertSurvived(self, paths):
        for path in paths:
            self.assertTrue(self.wine.exists(path), "%s was deleted" % path)
            self.assertEqual(self.wine.read_file(path), NOT_THE_PROGRAMS, path)

    def assertRemoved(self, demo):
        for path in demo.files + [demo.log_path]:
            self.assertFalse(self.wine.exists(path), path)
        self.assertEqual([programs.key_state(self.wine, key) for key in programs.keys("Rel")],
                         [None, None])

    def test_relative_lines_are_skipped_and_the_full_paths_deleted(self):
        demo = self.lay_out()
        result = demo.run(b"/S", cwd=START, label="relative")
        self.assertEqual(result.exit_code, 0)
        self.assertSurvived([path for _, path in self.RELATIVE])
        # The lines after the relative ones are still read and deleted.
        self.assertRemoved(demo)
        self.wait_for_scripts()

    def test_a_relative_first_line_still_names_the_program(self):
        first_line, first_file = b"Rel\\Rel.exe", START + "\\Rel\\Rel.exe"
        demo = self.lay_out(first_line, first_file)
        result = demo.run(b"", cwd=START, boxes=[Answer(scriptcheck.CONFIRM_TITLE),
                                                 Answer(scriptcheck.CLOSING_TITLE)],
                          label="relativefirst")
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(result.boxes[0].text, CONFIRM_TEXT % b"Rel")
        self.assertSurvived([first_file] + [path for _, path in self.RELATIVE])
        self.assertRemoved(demo)
        self.wait_for_scripts()


if __name__ == "__main__":
    winetest.main()
