"""The damaged and hostile install logs of the Wine tests, defined once:
test_hostile_logs.py runs each against the real exe, and
test_install_log_predictions.py compares what install-log check predicts
for each with what the exe did.

A case lays out what it needs in an installed demo (a Layout) and returns
the log's bytes."""

import os
import random

import winetest

FILES = ("Demo.exe", "Demo.hlp", "readme.txt", "Demo.ini")
# The big logs cost one ReadFile call per byte: about 4 s for 100,000 lines
# and 10 s for 10 MB under Wine on one core.
BIG_RUN_TIMEOUT = 300.0


class Layout:
    """An installed demo as a case sees it: its paths and their bytes.
    Cases leave the paths worth checking afterwards in `named`."""

    def __init__(self, session, demo):
        self.wine = session
        self.demo = demo
        self.folder = demo.folder
        self.main, self.help, self.readme, self.ini = demo.files[:4]
        self.listed = [self.main, self.help, self.readme, self.ini]
        self.named = {}

    def path(self, name):
        return self.folder + "\\" + name

    def b(self, path):
        return path.encode(self.wine.codepage)

    def lines(self, *paths):
        return b"".join(self.b(p) + b"\r\n" for p in paths)


class Case:
    def __init__(self, name, make, timeout=winetest.RUN_TIMEOUT):
        self.name = name
        self.make = make        # Layout -> the log's bytes
        self.timeout = timeout
        self.label = "".join(c if c.isalnum() else "_" for c in name)[:40]


def _noise():
    return random.Random(20261220).randbytes(64 * 1024)


def _random_after_main(at):
    return at.lines(at.main) + _noise() + b"\r\n" + at.lines(*at.listed[1:])


def _many_lines(at):
    missing = b"".join(b"C:\\n\\%06d\r\n" % i for i in range(100000))
    return at.lines(at.main) + missing + at.lines(*at.listed[1:])


def _ten_mb(at):
    # One line of 10 MB: cut, skipped, and the reading goes on after it.
    huge = b"C:\\" + b"x" * (10 * 1024 * 1024)
    return at.lines(at.main) + huge + b"\r\n" + at.lines(*at.listed[1:])


def _cut_lines(at):
    """Lines of 259, 260 and 1000 bytes, beside files named by the first
    259 bytes of the two longer ones."""
    def named(fill, length):
        stem = at.folder + "\\"
        return stem + fill * (length - len(stem) - 4) + ".dat"
    whole259 = named("a", 259)        # a whole line: its file goes
    prefix260 = named("b", 259)       # the first 259 bytes of the 260-byte line
    prefix1000 = named("c", 259)      # ... and of the 1000-byte line
    for path in (whole259, prefix260, prefix1000):
        at.wine.write_file(path, b"data")
    at.named.update(whole259=whole259, prefix260=prefix260, prefix1000=prefix1000)
    line260 = at.b(prefix260) + b"z"
    line1000 = at.b(prefix1000) + b"z" * 741
    return (at.lines(at.main, whole259) + line260 + b"\r\n" + line1000 + b"\r\n" +
            at.lines(*at.listed[1:]))


def _utf16(encoding, mark):
    def make(at):
        text = at.lines(*at.listed).decode(at.wine.codepage)
        return mark + text.encode(encoding)
    return make


def _utf8_mark(at):
    # The mark is part of the first path: the name is still Demo, but that
    # path names no file, so the main file stays.
    return b"\xef\xbb\xbf" + at.lines(*at.listed)


def _folder_lines(at):
    sub = at.path("data")
    at.wine.write_file(sub + "\\level1.dat", b"1")
    empty = at.path("empty")
    os.makedirs(at.wine.host_path(empty))
    at.named.update(sub=sub, empty=empty)
    return at.lines(at.main, sub, empty, at.folder, at.folder + "\\", at.demo.log_path,
                    at.demo.uninstaller, *at.listed[1:])


RANDOM_ALONE = Case("random bytes alone", lambda at: _noise())
RANDOM_AFTER_MAIN = Case("random bytes after the main file, listed files after them",
                         _random_after_main)
MANY_LINES = Case("100000 lines", _many_lines, BIG_RUN_TIMEOUT)
TEN_MB = Case("a line of 10 MB", _ten_mb, BIG_RUN_TIMEOUT)
CUT_LINES = Case("lines of 259, 260 and 1000 bytes", _cut_lines)
UTF16 = [Case("UTF-16 with its byte-order mark", _utf16("utf-16-le", b"\xff\xfe")),
         Case("UTF-16 without", _utf16("utf-16-le", b"")),
         Case("UTF-16 big-endian", _utf16("utf-16-be", b"\xfe\xff"))]
UTF8_MARK = Case("a UTF-8 byte-order mark", _utf8_mark)
FOLDER_LINES = Case("lines naming folders, the install folder, the log and the uninstaller",
                    _folder_lines)

# Every case decided by the log and the files alone (a file held open, or a
# log taken away during the run, is the machine's doing, not the log's).
CASES = [RANDOM_ALONE, RANDOM_AFTER_MAIN, MANY_LINES, TEN_MB, CUT_LINES] + UTF16 + \
    [UTF8_MARK, FOLDER_LINES]
