#!/usr/bin/env python3
"""Two copies of the configuration resource (RT_RCDATA 1), English and
French, under fr_FR: FindResource gives French users the French copy, a
tool that takes the first copy reads the English one, so the exe would
remove keys that install-log did not foretell. The exe takes exactly one
copy, the neutral one, or none: with two it shows its French error box,
even in quiet /S, and changes nothing, and configure --show and check say
the same of it."""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import expected  # noqa: E402
import installlog  # noqa: E402
import programs  # noqa: E402
from test_configured import configure_on_linux  # noqa: E402

RT_RCDATA = 10
ENGLISH = 0x0409
FRENCH = 0x040C


def configuration(exe):
    """The configuration resource's bytes in a configured exe."""
    at = exe.index(b"UNCF")
    return exe[at:at + struct.unpack_from("<I", exe, at + 8)[0]]


def entry_at(exe, table, number):
    """The file offset of the entry numbered number in the resource table at
    file offset table."""
    count = sum(struct.unpack_from("<HH", exe, table + 12))
    for i in range(count):
        at = table + 16 + 8 * i
        if struct.unpack_from("<I", exe, at)[0] == number:
            return at
    raise AssertionError("no resource entry %d" % number)


def target(exe, at):
    """Where an entry points, from the directory's start."""
    return struct.unpack_from("<I", exe, at + 4)[0] & 0x7FFFFFFF


def with_two_copies(exe, english, french):
    """exe, whose configuration is the only RT_RCDATA resource, with its ID 1
    holding two languages: english's bytes in 0x0409, french's in 0x040C.
    They, the new language table and the second data entry take the place of
    the configuration's data, which is larger (its texts), so nothing moves."""
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    sections = struct.unpack_from("<H", exe, pe + 6)[0]
    table = pe + 24 + struct.unpack_from("<H", exe, pe + 20)[0]
    for i in range(sections):
        name, _, address, _, raw = struct.unpack_from("<8sIIII", exe, table + 40 * i)
        if name.rstrip(b"\0") == b".rsrc":
            break
    directory = raw  # the directory fills the section's start
    names = directory + target(exe, entry_at(exe, directory, RT_RCDATA))
    id_at = entry_at(exe, names, 1)
    data_entry = target(exe, directory + target(exe, id_at) + 16)
    data_rva, data_size = struct.unpack_from("<II", exe, directory + data_entry)

    def offset(rva):
        return raw + rva - address

    first = data_rva
    second = (first + len(english) + 7) & ~7
    table_rva = (second + len(french) + 3) & ~3
    entry_rva = table_rva + 16 + 2 * 8
    assert entry_rva + 16 <= data_rva + data_size, "the configuration's data leaves no room"
    patched = bytearray(exe)
    patched[offset(first):offset(first) + len(english)] = english
    patched[offset(second):offset(second) + len(french)] = french
    struct.pack_into("<IIHHHH", patched, offset(table_rva), 0, 0, 0, 0, 0, 2)
    struct.pack_into("<IIII", patched, offset(table_rva) + 16, ENGLISH, data_entry, FRENCH,
                     entry_rva - address)
    struct.pack_into("<IIII", patched, offset(entry_rva), second, len(french), 0, 0)
    struct.pack_into("<II", patched, directory + data_entry, first, len(english))
    struct.pack_into("<I", patched, id_at + 4, 0x80000000 | (table_rva - address))
    return bytes(patched)


class TwoCopies(winetest.WineTestCase):
    def test_two_languages_of_the_configuration_are_refused_by_the_exe_and_the_tool(self):
        base = configure_on_linux(self.wine, ["--language", "en"], "Uninstall-en.exe")
        english = configuration(configure_on_linux(self.wine, ["--exit-codes", "--key-name", "Alpha"],
                                                   "Uninstall-alpha.exe"))
        french = configuration(configure_on_linux(self.wine, ["--exit-codes", "--key-name", "Beta"],
                                                  "Uninstall-beta.exe"))
        demo = self.install()
        self.wine.write_file(demo.uninstaller, with_two_copies(base, english, french))
        # Either copy names keys of this install, as installers write them.
        programs.register(self.wine, "Alpha", folder=demo.folder)
        programs.register(self.wine, "Beta", folder=demo.folder)
        before = programs.snapshot(self.wine, [demo.folder], ["Alpha", "Beta"])

        result = demo.run(b"/S", boxes=[Answer(expected.ERROR_TITLE)], label="two-copies")
        self.assertEqual(result.exit_code, expected.EXIT_CANNOT_RUN)
        self.assertEqual(result.boxes[0].text, expected.ERROR_TEXT)
        self.assertEqual(programs.snapshot(self.wine, [demo.folder], ["Alpha", "Beta"]), before)

        installlog.assert_refuses_configuration(self, self.wine, demo, b"another copy of it")


if __name__ == "__main__":
    winetest.main(locale="fr_FR.UTF-8")
