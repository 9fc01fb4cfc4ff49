#!/usr/bin/env python3
"""install-log check predicts, for every damaged or hostile log of the Wine
tests (hostile_cases.py), what the real Uninstall.exe then does: whether it
stops with the error box, exactly which files it deletes, and whether the
leftover warning comes. check is given the install folder and, with --files,
the folder's entries as the run finds them."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import hostile_cases  # noqa: E402
import installlog  # noqa: E402
import scriptcheck  # noqa: E402

ERROR_TITLE = b"Erreur !!!"
LEFTOVER_TITLE = b"Tous les fichiers n'ont pas \xe9t\xe9 supprim\xe9s"


class Predictions(winetest.WineTestCase):
    def entries(self, folder):
        """Every entry below folder: full path -> is a folder."""
        return {folder + "\\" + rel: os.path.isdir(self.wine.host_path(folder + "\\" + rel))
                for rel in self.wine.listing(folder)}

    def test_check_predicts_what_the_exe_does_with_each_hostile_log(self):
        for case in hostile_cases.CASES:
            with self.subTest(case.name):
                # Nothing but the logged files: the leftover warning is the log's doing.
                demo = self.install(files=hostile_cases.FILES)
                layout = hostile_cases.Layout(self.wine, demo)
                self.wine.write_file(demo.log_path, case.make(layout))
                before = self.entries(demo.folder)
                verdicts = installlog.check(self.wine, demo.log_path, demo.folder)

                result = demo.run(b"/S", answer_others="Return", timeout=case.timeout,
                                  label=case.label)
                self.assertEqual(result.exit_code, 0)
                titles = [box.title for box in result.boxes]
                self.assertEqual(verdicts.error_box, titles == [ERROR_TITLE], titles)
                self.assertEqual(verdicts.exit_code, 1 if verdicts.error_box else 0)
                if not verdicts.error_box:
                    self.assertEqual(verdicts.leftover, LEFTOVER_TITLE in titles, titles)
                    # The removal script deletes the exe, and the folder when it is empty.
                    self.assertEqual(scriptcheck.wait_gone(self.wine, [demo.uninstaller]), [])

                removed = verdicts.removed()
                expected = {path for path, folder in before.items()
                            if not folder and layout.b(path) in removed}
                if not verdicts.error_box:
                    expected |= {demo.log_path, demo.uninstaller}
                gone = {path for path in before if not self.wine.exists(path)}
                self.assertEqual(sorted(gone), sorted(expected))


if __name__ == "__main__":
    winetest.main()
