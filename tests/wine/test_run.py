#!/usr/bin/env python3
"""The uninstall run of the real Uninstall.exe under Wine: the error box,
the confirmation answered No and Yes, the silent switch, exit code 0 on
every path, and the exact bytes of the calls."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402

from expected import (CLOSING_TEXT, CLOSING_TITLE, CONFIRM_TEXT, CONFIRM_TITLE,  # noqa: E402
                      ERROR_TEXT, ERROR_TITLE)

IDOK, IDYES, IDNO = 1, 6, 7
MB_OK, MB_YESNO = 0, 4


class ErrorBox(winetest.WineTestCase):
    def test_no_log_shows_the_error_box_in_both_modes(self):
        for arguments in (b"", b"/S"):
            with self.subTest(arguments=arguments):
                demo = self.install(with_log=False)
                before = demo.remaining()
                result = demo.run(arguments, boxes=[Answer(ERROR_TITLE)], label="nolog")
                self.assertEqual(result.exit_code, 0)
                self.assertBox(result.boxes[0], ERROR_TITLE, ERROR_TEXT, [IDOK])
                self.assertEqual(demo.remaining(), before)

    def test_unusable_first_line_shows_the_error_box(self):
        cases = [
            ("empty log", b""),
            ("only line ends", b"\r\n\r\n\t\r\n"),
            ("no dot", b"C:\\Program Files\\Demo\\Demo\r\n"),
            ("no backslash before the dot", b"Demo.exe\r\n"),
            ("empty name", b"C:\\Program Files\\Demo\\.exe\r\n"),
            ("line of 260 bytes", b"C:\\" + b"d" * 253 + b".exe\r\n"),
        ]
        for name, log in cases:
            with self.subTest(name):
                demo = self.install(log=log)
                before = demo.remaining()
                result = demo.run(b"/S", boxes=[Answer(ERROR_TITLE)],
                                       label="badlog")
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(result.boxes[0].text, ERROR_TEXT)
                self.assertEqual(demo.remaining(), before)
                self.assertEqual(self.wine.read_file(demo.log_path), log)

    def test_log_held_open_by_another_program_shows_the_error_box(self):
        demo = self.install()
        before = demo.remaining()
        with self.wine.held_open(demo.log_path):
            result = demo.run(boxes=[Answer(ERROR_TITLE)],
                                   label="held")
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(demo.remaining(), before)


class Confirmation(winetest.WineTestCase):
    def test_no_changes_nothing(self):
        demo = self.install()
        before = demo.remaining()
        result = demo.run(boxes=[Answer(CONFIRM_TITLE, "n")],
                               label="no")
        self.assertEqual(result.exit_code, 0)
        self.assertBox(result.boxes[0], CONFIRM_TITLE, CONFIRM_TEXT % b"Demo", [IDYES, IDNO])
        self.assertEqual(demo.remaining(), before)
        self.assertEqual(self.wine.read_file(demo.log_path), demo.log)

    def test_yes_deletes_every_listed_file_and_the_log(self):
        demo = self.install()
        result = demo.run(boxes=[Answer(CONFIRM_TITLE), Answer(CLOSING_TITLE)], label="yes")
        self.assertEqual(result.exit_code, 0)
        self.assertBox(result.boxes[1], CLOSING_TITLE, CLOSING_TEXT, [IDOK])
        for path in demo.files + [demo.log_path]:
            self.assertFalse(self.wine.exists(path), path)

    def test_program_name_comes_from_the_first_line(self):
        # The name is the first line's file name without its last extension,
        # whatever the folder is called; other lines are only deleted.
        demo = self.install(files=("Brumalis.Game.exe", "Demo.exe", "notes.txt"))
        result = demo.run(boxes=[Answer(CONFIRM_TITLE), Answer(CLOSING_TITLE)],
                               label="name")
        self.assertEqual(result.boxes[0].text, CONFIRM_TEXT % b"Brumalis.Game")
        for path in demo.files + [demo.log_path]:
            self.assertFalse(self.wine.exists(path), path)


    def test_accented_names_pass_as_ansi_bytes(self):
        # Paths and the name reach the file calls and the box as Windows-1252.
        self.wine.installs += 1
        demo = self.install(folder="C:\\Program Files\\\u00c9diteur %d" % self.wine.installs,
                            files=("D\u00e9mo \u00e9t\u00e9.exe", "Lisez-moi.txt"))
        result = demo.run(boxes=[Answer(CONFIRM_TITLE), Answer(CLOSING_TITLE)], label="accents")
        self.assertEqual(result.boxes[0].text, CONFIRM_TEXT % b"D\xe9mo \xe9t\xe9")
        for path in demo.files + [demo.log_path]:
            self.assertFalse(self.wine.exists(path), path)


class SilentSwitch(winetest.WineTestCase):
    def test_switch_removes_without_a_box(self):
        for arguments in (b"/S", b"/s", b"-S", b"/Silent", b"x -s"):
            with self.subTest(arguments=arguments):
                demo = self.install()
                result = demo.run(arguments, label="silent")
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(result.boxes, [])
                for path in demo.files + [demo.log_path]:
                    self.assertFalse(self.wine.exists(path), path)

    def test_command_line_scan_of_the_real_process(self):
        # What GetCommandLineA gives the exe, exactly as CreateProcessA was
        # given it: the program's own name never counts as the switch.
        quoted = lambda demo, tail: b'"' + demo.uninstaller.encode() + b'"' + tail
        bare = lambda demo, tail: demo.uninstaller.encode() + tail
        cases = [
            ("quoted path with a hyphen, nothing after", "Demo-Setup", quoted, b"", False),
            ("unquoted path: the scan starts at the blank", "Demo-Setup", bare, b"", True),
            ("a slash decides before a hyphen", "Demo", quoted, b" /x -S", False),
            ("tab before the switch", "Demo", quoted, b"\t/S", True),
            ("switch glued to the quote", "Demo", quoted, b"/S", True),
        ]
        for name, folder, build, tail, silent in cases:
            with self.subTest(name):
                self.wine.installs += 1
                demo = self.install(folder="C:\\Program Files\\%s %d" % (folder,
                                                                        self.wine.installs))
                boxes = [] if silent else [Answer(CONFIRM_TITLE, "n")]
                result = self.wine.run(build(demo, tail), application=demo.uninstaller,
                                       boxes=boxes, label="scan")
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(self.wine.exists(demo.log_path), not silent)


class ExactCalls(winetest.WineTestCase):
    TRACED = ["user32.MessageBoxA", "kernel32.CreateFileA", "kernel32.DeleteFileA"]

    def test_error_box_bytes(self):
        demo = self.install(with_log=False)
        result = demo.run(b"/S", boxes=[Answer(ERROR_TITLE)],
                               relay=self.TRACED, label="relay-error")
        boxes = result.calls("MessageBoxA")
        self.assertEqual(len(boxes), 1)
        owner, text, title, kind = boxes[0].args
        self.assertEqual((owner.value, text.text, title.text, kind.value),
                         (0, ERROR_TEXT, ERROR_TITLE, MB_OK))
        self.assertEqual(result.calls("DeleteFileA"), [])

    def test_run_calls_in_order_with_their_arguments(self):
        demo = self.install()
        result = demo.run(boxes=[Answer(CONFIRM_TITLE), Answer(CLOSING_TITLE)],
                               relay=self.TRACED, label="relay-yes")
        log = demo.log_path.encode()
        steps = []
        for call in result.calls():
            a = call.args
            if call.name == "CreateFileA" and a[0].text == log:
                steps.append(("open log", tuple(x.value for x in a[1:])))
            elif call.name == "DeleteFileA":
                steps.append(("delete", a[0].text))
            elif call.name == "MessageBoxA":
                steps.append(("box", a[0].value, a[1].text, a[2].text, a[3].value))
        read_mode = (0x80000000, 0, 0, 3, 0x08000080, 0)
        # What follows the closing message is the removal script's.
        closing = [i for i, step in enumerate(steps) if step[0] == "box"][-1]
        self.assertEqual(steps[:closing + 1], [
            ("open log", read_mode),
            ("box", 0, CONFIRM_TEXT % b"Demo", CONFIRM_TITLE, MB_YESNO),
            ("open log", read_mode),
        ] + [("delete", p.encode()) for p in demo.files] + [
            ("delete", log),
            ("box", 0, CLOSING_TEXT, CLOSING_TITLE, MB_OK),
        ])
        self.assertEqual(result.calls("MessageBoxA")[0].retval, IDYES)


if __name__ == "__main__":
    winetest.main()
