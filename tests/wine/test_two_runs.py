#!/usr/bin/env python3
"""Two uninstallers at once: two programs, both uninstallers started with /S
milliseconds apart, several times over. Each run writes a script of its
own at the drive's root (C:\\DelUS.bat, C:\\DelUS1.bat, ...) whose last line
deletes that same name, so every time both exes, both folders and both
scripts are gone."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import scriptcheck  # noqa: E402

TRIALS = 6


class TwoRuns(winetest.WineTestCase):
    def test_two_runs_at_once_each_remove_themselves(self):
        session = self.wine
        start_two = session.helper("start_two")
        for trial in range(TRIALS):
            with self.subTest(trial=trial):
                first = winetest.install_demo(session, "C:\\Apps\\One %d" % trial)
                second = winetest.install_demo(session, "C:\\Apps\\Two %d" % trial)
                with scriptcheck.ScriptKeeper(session) as keeper:
                    done = session.wine([start_two, "/S", first.uninstaller,
                                         second.uninstaller], check=False)
                    left = scriptcheck.wait_gone(session, [
                        first.uninstaller, first.folder, second.uninstaller, second.folder])
                    left += scriptcheck.wait_gone(session, scriptcheck.scripts_at(session))
                if left:
                    session.kill_wine()
                    for path in scriptcheck.scripts_at(session):
                        session.remove_tree(path)
                self.assertEqual(done.returncode, 0, done.stdout)
                self.assertEqual(left, [])
                # The first free names; each script deletes one run's exe, and its own name last.
                self.assertEqual(len(keeper.names()), 2, keeper.names())
                self.assertLessEqual(set(keeper.names()), {"DelUS.bat", "DelUS1.bat"})
                lines = [keeper.text(i).split(b"\r\n") for i in range(2)]
                self.assertEqual(sorted(script[3] for script in lines),
                                 sorted(b'del "%s"' % demo.uninstaller.encode()
                                        for demo in (first, second)))
                for name, script in zip(keeper.names(), lines):
                    self.assertEqual(script[-2], b'del "C:\\' + name.encode() + b'"')

if __name__ == "__main__":
    winetest.main()
