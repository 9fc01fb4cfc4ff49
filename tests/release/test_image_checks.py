#!/usr/bin/env python3
"""The header checks of scripts/check-image.sh refuse what they are for: each
case damages one field of a copy of the shipped exe, writes a checksum that
fits the damaged bytes (computed here, apart from the script's own sum), and
expects exactly that one complaint.
  UNINSTALLER_EXE=... UNINSTALLER_OBJDUMP=... test_image_checks.py
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "scripts", "check-image.sh")
EXE = os.environ.get("UNINSTALLER_EXE",
                     os.path.join(ROOT, "build", "windows-i686", "Uninstall.exe"))
OBJDUMP = os.environ.get("UNINSTALLER_OBJDUMP", "i686-w64-mingw32-objdump")

DYNAMIC_BASE, NX_COMPAT, TERMINAL_SERVER_AWARE = 0x40, 0x100, 0x8000
RELOCS_STRIPPED = 0x1


def pe_offset(image):
    return struct.unpack_from("<I", image, 60)[0]


def checksum_offset(image):
    return pe_offset(image) + 24 + 64


def pe_checksum(image):
    data = bytearray(image)
    data[checksum_offset(data):checksum_offset(data) + 4] = bytes(4)
    if len(data) % 2:
        data.append(0)
    total = 0
    for (word,) in struct.iter_unpack("<H", data):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(image)


def update(image, offset, fmt, change):
    (value,) = struct.unpack_from(fmt, image, offset)
    struct.pack_into(fmt, image, offset, change(value))


def time_stamp(image, change):
    update(image, pe_offset(image) + 8, "<I", change)


def characteristics(image, change):
    update(image, pe_offset(image) + 22, "<H", change)


def dll_characteristics(image, change):
    update(image, pe_offset(image) + 24 + 70, "<H", change)


def relocation_directory_size(image, change):
    # PE32: the data directories begin 96 bytes into the optional header.
    update(image, pe_offset(image) + 24 + 96 + 5 * 8 + 4, "<I", change)


CASES = [
    ("a link time stamp", lambda i: time_stamp(i, lambda v: 0x5F5E1000),
     "carries a link time stamp (1600000000)"),
    ("no dynamic base", lambda i: dll_characteristics(i, lambda v: v & ~DYNAMIC_BASE),
     "is not dynamic base (ASLR)"),
    ("no NX", lambda i: dll_characteristics(i, lambda v: v & ~NX_COMPAT),
     "is not NX compatible"),
    ("not terminal-server aware",
     lambda i: dll_characteristics(i, lambda v: v & ~TERMINAL_SERVER_AWARE),
     "is not terminal-server aware"),
    ("relocations marked stripped", lambda i: characteristics(i, lambda v: v | RELOCS_STRIPPED),
     "has no base relocations"),
    ("no relocation directory", lambda i: relocation_directory_size(i, lambda v: 0),
     "has no base relocations"),
]


class ImageChecks(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="image-checks-")
        self.addCleanup(shutil.rmtree, self.work)
        with open(EXE, "rb") as f:
            self.image = bytearray(f.read())

    def check(self, image):
        path = os.path.join(self.work, "Uninstall.exe")
        with open(path, "wb") as f:
            f.write(image)
        done = subprocess.run(["sh", CHECK, path, OBJDUMP], capture_output=True, text=True)
        complaints = [line.split(path + " ", 1)[-1] for line in done.stderr.splitlines()]
        return done.returncode, complaints

    def test_the_shipped_image_passes_and_its_checksum_is_the_true_one(self):
        stored = struct.unpack_from("<I", self.image, checksum_offset(self.image))[0]
        self.assertEqual(stored, pe_checksum(self.image))
        self.assertEqual(self.check(self.image), (0, []))

    def test_each_damaged_field_is_refused_alone(self):
        for name, damage, complaint in CASES:
            with self.subTest(name):
                image = bytearray(self.image)
                damage(image)
                struct.pack_into("<I", image, checksum_offset(image), pe_checksum(image))
                self.assertEqual(self.check(image), (1, [complaint]))

    def test_a_checksum_that_no_longer_fits_is_refused(self):
        image = bytearray(self.image)
        image[-1] ^= 0x01
        expected = "has the PE checksum %08X, not %08X" % (
            struct.unpack_from("<I", image, checksum_offset(image))[0], pe_checksum(image))
        self.assertEqual(self.check(image), (1, [expected]))


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    unittest.main()
