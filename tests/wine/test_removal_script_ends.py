#!/usr/bin/env python3
"""The removal script of the real Uninstall.exe under Wine, where Windows
settings and other programs get in its way: a read-only exe, an exe that
another program holds for a while or for good, the exact command line of the
interpreter, "!" in the install folder's name beside the folder it would
name under delayed expansion, and the script run under /V:ON as the registry
default would start an interpreter."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import scriptcheck  # noqa: E402
from scriptcheck import SCRIPT  # noqa: E402

CREATE_SUSPENDED_IDLE = 0x44


class EndsTestCase(scriptcheck.ScriptTestCase):
    def assertNoInterpreterLeft(self):
        deadline = time.monotonic() + 10
        while scriptcheck.interpreters(self.wine) and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertEqual(scriptcheck.interpreters(self.wine), [])

    def neighbour(self, folder):
        """Another program's uninstaller in folder, which nothing may touch."""
        path = folder + "\\Uninstall.exe"
        self.wine.write_file(path, b"another program's uninstaller")
        return path


class AnExeThatCannotBeDeletedAtOnce(EndsTestCase):
    def test_a_read_only_exe_is_removed_in_both_modes(self):
        for arguments in (b"", b"/S"):
            with self.subTest(arguments=arguments):
                demo = self.install()
                os.chmod(self.wine.host_path(demo.uninstaller), 0o444)
                boxes = [] if arguments else [winetest.Answer(scriptcheck.CONFIRM_TITLE),
                                              winetest.Answer(scriptcheck.CLOSING_TITLE)]
                result = demo.run(arguments, boxes=boxes, label="readonly")
                self.assertEqual(result.exit_code, 0)
                left = scriptcheck.wait_gone(self.wine, [demo.uninstaller, demo.folder, SCRIPT])
                self.assertEqual(left, [])
                self.assertNoInterpreterLeft()

    def test_an_exe_held_for_a_while_is_removed_once_let_go(self):
        demo = self.install()
        with self.wine.held_open(demo.uninstaller, share_read=True):
            result = demo.run(b"/S", label="held")
            self.assertEqual(result.exit_code, 0)
            time.sleep(3)
            self.assertTrue(self.wine.exists(demo.uninstaller))
            self.assertTrue(self.wine.exists(SCRIPT))
        left = scriptcheck.wait_gone(self.wine, [demo.uninstaller, demo.folder, SCRIPT])
        self.assertEqual(left, [])
        self.assertNoInterpreterLeft()

    def test_an_exe_held_for_good_is_given_up_and_the_script_goes(self):
        demo = self.install()
        neighbour = self.neighbour("C:\\Apps\\Neighbour")
        with self.wine.held_open(demo.uninstaller, share_read=True):
            result = demo.run(b"/S", label="heldlong")
            ended = time.monotonic()
            self.assertEqual(result.exit_code, 0)
            # The script ends by itself, well before the holder lets go.
            left = scriptcheck.wait_gone(self.wine, [SCRIPT],
                                         timeout=scriptcheck.GIVE_UP_AFTER + 20)
            gave_up = time.monotonic() - ended
            self.assertEqual(left, [], "the script still runs %.0f s after the exe" % gave_up)
            self.assertNoInterpreterLeft()
            self.assertTrue(self.wine.exists(demo.uninstaller))
            self.assertEqual(demo.remaining(), ["Uninstall.exe"])
        self.assertGreater(gave_up, 10)
        self.assertTrue(self.wine.exists(neighbour))


class TheInterpreter(EndsTestCase):
    def test_the_system_interpreter_is_started_with_its_exact_command_line(self):
        demo = self.install()
        result = demo.run(b"/S", relay=["kernel32.CreateProcessA"], label="interpreter")
        self.assertEqual(result.exit_code, 0)
        calls = result.calls("CreateProcessA")
        self.assertEqual(len(calls), 1)
        a = calls[0].args
        self.assertEqual(a[0].text, scriptcheck.SYSTEM_FOLDER + b"\\cmd.exe")
        self.assertEqual(a[1].text, scriptcheck.command_line_for())
        self.assertEqual(a[5].value, CREATE_SUSPENDED_IDLE)
        self.assertEqual(a[7].text, b"C:\\")
        self.assertEqual(scriptcheck.wait_gone(self.wine, [demo.uninstaller, demo.folder, SCRIPT]),
                         [])

    def test_exclamation_marks_name_our_folder_and_never_the_neighbour(self):
        # Under delayed expansion "C:\Apps\Wow!" reads "C:\Apps\Wow" and
        # "C:\Apps\A!B!C" reads "C:\Apps\AC": another program's folders.
        for ours, theirs in (("C:\\Apps\\Wow!", "C:\\Apps\\Wow"),
                             ("C:\\Apps\\A!B!C", "C:\\Apps\\AC")):
            with self.subTest(folder=ours):
                neighbour = self.neighbour(theirs)
                demo = self.install(folder=ours)
                with scriptcheck.ScriptKeeper(self.wine) as keeper:
                    result = demo.run(b"/S", label="bang")
                    left = scriptcheck.wait_gone(self.wine, [demo.uninstaller, demo.folder,
                                                             SCRIPT])
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(left, [])
                self.assertTrue(self.wine.exists(neighbour))
                script = keeper.text()
                self.assertEqual(script, scriptcheck.script_for(
                    demo.uninstaller.encode(), demo.folder.encode()))

                # The same script run as an interpreter started without
                # /V:OFF would run it, with delayed expansion on: it still
                # names our files alone.
                with open(self.wine.exe, "rb") as f:
                    self.wine.write_file(demo.uninstaller, f.read())
                self.wine.write_file("C:\\tools\\kept.bat", script)
                done = self.wine.wine(["cmd", "/V:ON", "/C", "C:\\tools\\kept.bat"],
                                      check=False)
                self.assertEqual(scriptcheck.wait_gone(self.wine, [demo.uninstaller,
                                                                   demo.folder]), [],
                                 done.stdout)
                self.assertTrue(self.wine.exists(neighbour), done.stdout)
                self.wine.remove_tree(theirs)

    def test_delayed_expansion_is_what_would_have_named_the_neighbour(self):
        # The check above can fail: the script's lines without their first,
        # which turns delayed expansion off, delete the neighbour's file.
        neighbour = self.neighbour("C:\\Apps\\AC")
        demo = self.install(folder="C:\\Apps\\A!B!C")
        script = scriptcheck.script_for(demo.uninstaller.encode(), demo.folder.encode())
        unguarded = script.split(b"\r\n", 1)[1].replace(b'del "C:\\DelUS.bat"', b"rem")
        self.wine.write_file("C:\\tools\\unguarded.bat", unguarded)
        self.wine.wine(["cmd", "/V:ON", "/C", "C:\\tools\\unguarded.bat"], check=False,
                       timeout=scriptcheck.GIVE_UP_AFTER + 60)
        self.assertFalse(self.wine.exists(neighbour))
        self.assertTrue(self.wine.exists(demo.uninstaller))


if __name__ == "__main__":
    winetest.main()
