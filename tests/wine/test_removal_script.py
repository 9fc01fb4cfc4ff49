#!/usr/bin/env python3
"""The removal script of the real Uninstall.exe under Wine: after a full run
the exe, the emptied install folder and the script are all gone; a leftover
keeps the folder; the script's exact bytes; a "%" in the install path; a
script of that name that is not ours left alone; and the access list the
script file is created with."""

import os
import stat
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import scriptcheck  # noqa: E402
from scriptcheck import SCRIPT  # noqa: E402

FILE_ALL_ACCESS = 0x1F01FF


class RemovalScriptTestCase(scriptcheck.ScriptTestCase):
    def assertAllGone(self, demo, held=None):
        """held: for how long, from the run's start, something kept the exe
        from being deleted; past the script's tries, a leftover tells of the
        test's own slowness, not of the script."""
        left = scriptcheck.wait_gone(self.wine, [demo.uninstaller, demo.folder, SCRIPT])
        if left and held is not None and held >= scriptcheck.GIVE_UP_AFTER:
            self.fail("the exe was held %.1f s from the run's start, past the %.0f s the "
                      "script tries for: this machine ran the test too slowly to tell"
                      % (held, scriptcheck.GIVE_UP_AFTER))
        self.assertEqual(left, [], "still there %.0f s after the run"
                         % scriptcheck.REMOVAL_TIMEOUT)


class SelfRemoval(RemovalScriptTestCase):
    def test_interactive_run_leaves_nothing_behind(self):
        demo = self.install()
        result = demo.run(boxes=[Answer(scriptcheck.CONFIRM_TITLE),
                                 Answer(scriptcheck.CLOSING_TITLE)], label="interactive")
        self.assertEqual(result.exit_code, 0)
        self.assertAllGone(demo)

    def test_silent_run_leaves_nothing_behind(self):
        demo = self.install()
        result = demo.run(b"/S", label="silent")
        self.assertEqual(result.exit_code, 0)
        self.assertAllGone(demo)

    def test_a_leftover_keeps_the_folder_with_just_that_file(self):
        demo = self.install()
        self.wine.write_file(demo.folder + "\\notes.txt", b"mine")
        result = demo.run(b"/S", boxes=[Answer(scriptcheck.LEFTOVER_TITLE)], label="leftover")
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(scriptcheck.wait_gone(self.wine, [demo.uninstaller, SCRIPT]), [])
        self.assertEqual(demo.remaining(), ["notes.txt"])

    def test_a_script_that_is_not_ours_stays_as_it_is_and_is_never_run(self):
        # Another run may be using that name: the run takes the next free one.
        planted = "C:\\planted.txt"
        content = b"echo planted> " + planted.encode() + b"\r\n"
        self.wine.write_file(SCRIPT, content)
        demo = self.install()
        with scriptcheck.ScriptKeeper(self.wine) as keeper:
            result = demo.run(b"/S", label="notours")
            left = scriptcheck.wait_gone(self.wine, [demo.uninstaller, demo.folder,
                                                     "C:\\DelUS1.bat"])
        self.assertEqual(result.exit_code, 0)
        self.assertFalse(self.wine.exists(planted))
        self.assertTrue(self.wine.exists(SCRIPT), "the script that is not ours was deleted")
        self.assertEqual(self.wine.read_file(SCRIPT), content)
        self.assertEqual(left, [])
        self.assertEqual(keeper.names(), ["DelUS.bat", "DelUS1.bat"])
        self.assertTrue(keeper.text(1).endswith(b'del "C:\\DelUS1.bat"\r\n'), keeper.text(1))
        self.wine.remove_tree(SCRIPT)

    def test_percent_signs_in_the_install_path(self):
        # A single "%" would make the interpreter expand %TEMP% and the
        # "% %" between them: the script would name other files and loop.
        demo = self.install(folder="C:\\Apps\\100% %TEMP% Demo")
        code, writes = scriptcheck.traced_run(self.wine, demo)
        self.assertEqual(code, 0)
        self.assertAllGone(demo)
        self.assertEqual(b"".join(writes), scriptcheck.script_for(
            b"C:\\Apps\\100%% %%TEMP%% Demo\\Uninstall.exe", b"C:\\Apps\\100%% %%TEMP%% Demo"))


class TakenNames(RemovalScriptTestCase):
    def test_with_all_hundred_names_taken_by_folders_the_script_takes_one_no_one_foresaw(self):
        planted = scriptcheck.planted_script_names(self.wine)
        try:
            demo = self.install()
            with scriptcheck.ScriptKeeper(self.wine) as keeper:
                result = demo.run(b"/S", label="taken")
                left = scriptcheck.wait_gone(self.wine, [demo.uninstaller, demo.folder])
                names = keeper.names()
                left += scriptcheck.wait_gone(self.wine, ["C:\\" + n for n in names])
            self.assertEqual(result.exit_code, 0)
            self.assertEqual(left, [])
            self.assertEqual(len(names), 1, names)
            self.assertRegex(names[0], r"^DelUS-[0-9A-F]{8}\.bat$")
            script = b"C:\\" + names[0].encode()
            self.assertEqual(keeper.text(0), scriptcheck.script_for(
                demo.uninstaller.encode(), demo.folder.encode(), script=script))
            for path in planted:
                self.assertEqual(self.wine.listing(path), ["mine.txt"], path)
                self.assertEqual(self.wine.read_file(path + "\\mine.txt"), b"the user's own")
        finally:
            for path in planted:
                self.wine.remove_tree(path)


class ScriptBytes(RemovalScriptTestCase):
    def test_script_is_written_in_one_piece_with_its_exact_bytes(self):
        demo = self.install()
        code, writes = scriptcheck.traced_run(self.wine, demo)
        self.assertEqual(code, 0)
        own = demo.uninstaller.encode()
        expected = scriptcheck.script_for(own, demo.folder.encode())
        self.assertEqual(writes, [expected])
        self.assertAllGone(demo)


class ScriptAccess(RemovalScriptTestCase):
    def test_script_file_grants_access_to_no_other_user(self):
        # An exe that another program holds cannot be deleted: the script
        # tries on, and stays to be looked at.
        demo = self.install()
        with self.wine.held_open(demo.uninstaller, share_read=True):
            started = time.monotonic()
            result = demo.run(b"/S", label="access")
            self.assertEqual(result.exit_code, 0)
            time.sleep(1)
            self.assertTrue(self.wine.exists(SCRIPT))
            self.assertTrue(self.wine.exists(demo.uninstaller))

            user, control, entries = scriptcheck.file_security(self.wine, SCRIPT)
            sids = [e[3] for e in entries]
            self.assertIn(user, sids)
            self.assertTrue(set(sids) <= {user, scriptcheck.SYSTEM,
                                          scriptcheck.ADMINISTRATORS}, entries)
            for entry in entries:
                self.assertEqual(entry[0], 0, entry)  # allowed
                self.assertEqual(entry[2], FILE_ALL_ACCESS, entry)
            # Wine keeps the access list as Unix permissions: none for others.
            mode = stat.S_IMODE(os.stat(self.wine.host_path(SCRIPT)).st_mode)
            self.assertEqual(mode & 0o007, 0, oct(mode))
        # The script still tries once the exe is let go.
        self.assertAllGone(demo, held=time.monotonic() - started)
        # The root grants Everyone access; none of that reached the script.
        _, _, root = scriptcheck.file_security(self.wine, "C:\\")
        self.assertIn(scriptcheck.EVERYONE, [e[3] for e in root])


if __name__ == "__main__":
    winetest.main()
