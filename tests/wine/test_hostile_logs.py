#!/usr/bin/env python3
"""Hostile install logs against the real Uninstall.exe under Wine: random
bytes, 100,000 lines, 10 MB, lines of 259, 260 and 1000 bytes beside files
named by their cut prefixes, UTF-16 and UTF-8 with a byte-order mark, lines
naming folders, the install folder, the log and the uninstaller, a file held
open by another process, and a log deleted or locked while the confirmation
is shown. Every run must end with exit code 0, in bounded time, having
deleted exactly the files that the log names whole.

The big logs cost one ReadFile call per byte: about 4 s for 100,000 lines
and 10 s for 10 MB under Wine on one core, so they run with /S."""

import contextlib
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from expected import CLOSING_TITLE, CONFIRM_TITLE, ERROR_TITLE, LEFTOVER_TITLE  # noqa: E402
import hostile_cases  # noqa: E402
from hostile_cases import FILES  # noqa: E402
from winetest import Answer  # noqa: E402


# Not in any log: the install folder always keeps it, so the removal script
# never removes the folder under a test, and the leftover warning always comes.
KEEP = "keep.txt"


def split_log(data):
    """The log's lines as the uninstaller reads them: runs of bytes other than
    0x00-0x1F and 0x7F, each (its first 259 bytes, whether it was cut)."""
    return [(line[:259], len(line) >= 260)
            for line in re.findall(rb"[\x20-\x7e\x80-\xff]+", data)]


def program_name(data):
    """The program name of the first line, or None when the run must end
    with the error box."""
    lines = split_log(data)
    if not lines or lines[0][1]:
        return None
    first = lines[0][0]
    dot = first.rfind(b".")
    if dot < 0:
        return None
    stem = first[:dot]
    backslash = stem.rfind(b"\\")
    if backslash < 0 or backslash == len(stem) - 1:
        return None
    return stem[backslash + 1:]


class HostileLogs(winetest.WineTestCase):
    def setUp(self):
        self.demo = self.install(files=FILES + (KEEP,))
        self.layout = hostile_cases.Layout(self.wine, self.demo)
        self.folder = self.demo.folder
        self.main, self.help, self.readme, self.ini, self.keep = self.demo.files
        self.listed = self.layout.listed

    def path(self, name):
        return self.layout.path(name)

    def b(self, path):
        return self.layout.b(path)

    def lines(self, *paths):
        return self.layout.lines(*paths)

    def write_log(self, data):
        self.wine.write_file(self.demo.log_path, data)
        return data

    def snapshot(self):
        """Every entry below the install folder: full path -> is a folder."""
        return {self.path(rel): os.path.isdir(self.wine.host_path(self.path(rel)))
                for rel in self.wine.listing(self.folder)}

    def run_silent(self, timeout=winetest.RUN_TIMEOUT, label="hostile"):
        return self.demo.run(b"/S", answer_others="Return", timeout=timeout, label=label)

    def check(self, log, before, result, stays=(), log_readable=True, interactive=False):
        """Exit code 0, the boxes the log calls for, and exactly the files
        that the log names whole gone (but those in stays, and folders)."""
        self.assertEqual(result.exit_code, 0)
        titles = [box.title for box in result.boxes]
        after = self.snapshot()
        if program_name(log) is None:
            self.assertEqual(titles, [ERROR_TITLE])
            self.assertEqual(after, before)
            self.assertEqual(self.wine.read_file(self.demo.log_path), log)
            return
        whole = {line for line, cut in split_log(log) if not cut}
        expected_gone = set()
        for path, is_folder in before.items():
            if path == self.demo.uninstaller:
                continue
            if path == self.demo.log_path:
                if log_readable:
                    expected_gone.add(path)
            elif self.b(path) in whole and not is_folder and path not in stays:
                expected_gone.add(path)
        # The removal script deletes the uninstaller once it has ended.
        gone = {p for p in before if p not in after and p != self.demo.uninstaller}
        self.assertEqual(sorted(gone), sorted(expected_gone))
        wanted = ([CONFIRM_TITLE] if interactive else []) + [LEFTOVER_TITLE] + \
            ([CLOSING_TITLE] if interactive else [])
        self.assertEqual(titles, wanted)

    # -- the table

    def run_case(self, case, fresh=False):
        """Lays out and writes the case's log, runs the exe silently, checks
        the outcome; returns the log."""
        if fresh:
            self.setUp()
        log = self.write_log(case.make(self.layout))
        before = self.snapshot()
        self.check(log, before, self.run_silent(timeout=case.timeout, label=case.label))
        return log

    def test_random_bytes(self):
        for case in (hostile_cases.RANDOM_ALONE, hostile_cases.RANDOM_AFTER_MAIN):
            with self.subTest(case.name):
                self.run_case(case, fresh=True)

    def test_100000_lines(self):
        self.run_case(hostile_cases.MANY_LINES)

    def test_10_mb_log(self):
        self.run_case(hostile_cases.TEN_MB)

    def test_lines_of_259_260_and_1000_bytes_beside_their_cut_prefixes(self):
        log = self.run_case(hostile_cases.CUT_LINES)
        named = self.layout.named
        for path in (named["whole259"], named["prefix260"], named["prefix1000"]):
            self.assertEqual(len(path), 259)
        self.assertIn(self.b(named["prefix260"]) + b"z\r\n", log)
        self.assertIn(self.b(named["prefix1000"]) + b"z" * 741 + b"\r\n", log)
        self.assertFalse(self.wine.exists(named["whole259"]))
        self.assertTrue(self.wine.exists(named["prefix260"]))
        self.assertTrue(self.wine.exists(named["prefix1000"]))

    def test_utf16_log(self):
        for case in hostile_cases.UTF16:
            with self.subTest(case.name):
                self.run_case(case, fresh=True)

    def test_utf8_byte_order_mark(self):
        log = self.run_case(hostile_cases.UTF8_MARK)
        self.assertEqual(program_name(log), b"Demo")
        self.assertTrue(self.wine.exists(self.main))

    def test_lines_naming_folders_the_install_folder_the_log_and_the_uninstaller(self):
        self.run_case(hostile_cases.FOLDER_LINES)
        sub, empty = self.layout.named["sub"], self.layout.named["empty"]
        for folder in (sub, empty):
            self.assertTrue(os.path.isdir(self.wine.host_path(folder)), folder)
        self.assertTrue(self.wine.exists(sub + "\\level1.dat"))

    def test_file_held_open_by_another_process(self):
        log = self.write_log(self.lines(*self.listed))
        before = self.snapshot()
        with self.wine.held_open(self.help):
            result = self.run_silent(label="heldfile")
        self.check(log, before, result, stays=(self.help,))
        self.assertTrue(self.wine.exists(self.help))

    def test_log_deleted_or_locked_while_the_confirmation_is_shown(self):
        # Between stage 3 (first line) and stage 6 (deletions) the log goes,
        # or another process takes it: nothing is deleted, the run goes on.
        def delete(stack):
            os.remove(self.wine.host_path(self.demo.log_path))

        def lock(stack):
            stack.enter_context(self.wine.held_open(self.demo.log_path))

        for name, act, log_gone in [("deleted", delete, True), ("locked", lock, False)]:
            with self.subTest(name):
                self.setUp()
                log = self.write_log(self.lines(*self.listed))
                before = self.snapshot()
                with contextlib.ExitStack() as stack:
                    result = self.run_acting_at_confirmation(lambda: act(stack), name)
                if log_gone:
                    before.pop(self.demo.log_path)
                self.check(log, before, result, stays=tuple(self.listed), log_readable=False,
                           interactive=True)
                self.assertEqual(self.wine.exists(self.demo.log_path), not log_gone)

    def run_acting_at_confirmation(self, action, label):
        """Runs the uninstaller interactively; once the confirmation is on the
        screen, performs action, then answers Yes and every later box with OK."""
        return self.demo.run(boxes=[Answer(CONFIRM_TITLE, before=action)],
                             answer_others="Return", label=label)

if __name__ == "__main__":
    winetest.main()
