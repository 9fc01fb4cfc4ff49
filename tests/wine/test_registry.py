#!/usr/bin/env python3
"""The registry stages and the leftover check of the real Uninstall.exe under
Wine: the uninstall entry and the settings key in the view a 32-bit program
sees, what stays around them, the rights message for a key the user may not
change, and the leftover warning in both modes."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import helper_exes  # noqa: E402

from expected import (CLOSING_TITLE, CONFIRM_TITLE, ENTRY_VALUES, ERROR_TEXT, ERROR_TITLE,  # noqa: E402,E501
                      LEFTOVER_TEXT, LEFTOVER_TITLE, PRODUCT, RIGHTS_TEXT, RIGHTS_TITLE,
                      SETTINGS_VALUES, UNINSTALL, VENDOR)

IDOK = 1
MB_OK = 0
HKLM, HKCU = 0x80000002, 0x80000001
KEY_ALL_ACCESS = 0xF003F
KEY_QUERY_VALUE = 1
REG_OPTION_OPEN_LINK = 8
ERROR_ACCESS_DENIED = 5


class RegistryTestCase(winetest.WineTestCase):
    """Demo installed with its registry entries (32-bit view), beside another
    program's entries and values on every parent key."""

    def install_with_registry(self, name="Demo", **kwargs):
        files = (name + ".exe", name + ".hlp", "readme.txt")
        demo = self.install(files=files, **kwargs)
        entry = UNINSTALL + "\\" + name
        settings = PRODUCT + "\\" + name
        # The entry as an installer writes it: it names this uninstaller.
        own = {"UninstallString": '"%s"' % demo.uninstaller, "InstallLocation": demo.folder}
        for value in ENTRY_VALUES + ("EstimatedSize",):
            self.add(entry, value, own.get(value, value + " of " + name))
        for value in SETTINGS_VALUES:
            self.add(settings, value, "1")
        self.add(UNINSTALL + "\\Other", "DisplayName", "Other")
        self.add(UNINSTALL, "ParentValue", "keep")
        self.add(PRODUCT + "\\Other", "Son", "0")
        self.add(PRODUCT, "ParentValue", "keep")
        self.add(VENDOR, "ParentValue", "keep")
        return demo, entry, settings

    def add(self, key, value, data, view="/reg:32"):
        self.wine.reg("add", key, "/v", value, "/t", "REG_SZ", "/d", data, "/f", view)

    def key_exists(self, key, view="/reg:32"):
        return self.wine.reg("query", key, view, check=False).returncode == 0

    def value_exists(self, key, value, view="/reg:32"):
        return self.wine.reg("query", key, "/v", value, view, check=False).returncode == 0

    def assertNeighboursIntact(self):
        self.assertTrue(self.value_exists(UNINSTALL + "\\Other", "DisplayName"))
        self.assertTrue(self.value_exists(UNINSTALL, "ParentValue"))
        self.assertTrue(self.value_exists(PRODUCT + "\\Other", "Son"))
        self.assertTrue(self.value_exists(PRODUCT, "ParentValue"))
        self.assertTrue(self.value_exists(VENDOR, "ParentValue"))


class RegistryCleanup(RegistryTestCase):
    TRACED = ["advapi32.RegCreateKeyExA", "advapi32.RegDeleteValueA", "advapi32.RegDeleteKeyA",
              "advapi32.RegCloseKey", "advapi32.RegOpenKeyExA", "advapi32.RegQueryValueExA"]

    def test_both_keys_go_and_their_neighbours_stay(self):
        demo, entry, settings = self.install_with_registry()
        # The same name in the 64-bit view belongs to another program.
        self.add(entry, "DisplayName", "64-bit Demo", view="/reg:64")
        result = self.wine.run(demo.command_line(b"/S"), label="cleanup")
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(result.boxes, [])
        self.assertFalse(self.key_exists(entry))
        self.assertFalse(self.key_exists(settings))
        self.assertNeighboursIntact()
        self.assertTrue(self.value_exists(entry, "DisplayName", view="/reg:64"))

    def test_the_calls_and_their_arguments(self):
        demo, entry, settings = self.install_with_registry()
        result = self.wine.run(demo.command_line(b"/S"), relay=self.TRACED, label="relay-reg")
        entry_path = entry.split("\\", 1)[1].encode()
        settings_path = settings.split("\\", 1)[1].encode()
        steps = []
        looks = []  # each key of a path, opened as the link it may be
        closes_a_look = False
        for call in result.calls():
            a = call.args
            if call.name == "RegOpenKeyExA":
                self.assertEqual((a[2].value, a[3].value), (REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE))
                looks.append((a[0].value, a[1].text))
                closes_a_look = call.retval == 0
            elif call.name == "RegQueryValueExA":
                self.assertEqual(a[1].text, b"SymbolicLinkValue")
            elif call.name == "RegCreateKeyExA":
                # Nine arguments: root, path, 0, a class string (never null),
                # 0, KEY_ALL_ACCESS, no security, the handle, the disposition.
                self.assertEqual(len(a), 9)
                self.assertEqual((a[2].value, a[4].value, a[5].value, a[6].value),
                                 (0, 0, KEY_ALL_ACCESS, 0))
                self.assertNotEqual(a[3].value, 0)
                self.assertNotEqual(a[7].value, 0)
                self.assertNotEqual(a[8].value, 0)
                steps.append(("open", a[0].value, a[1].text, call.retval))
            elif call.name == "RegDeleteValueA":
                steps.append(("value", a[1].text))
            elif call.name == "RegDeleteKeyA":
                steps.append(("key", a[0].value, a[1].text, call.retval))
            elif call.name == "RegCloseKey":
                if not closes_a_look:
                    steps.append(("close",))
                closes_a_look = False
        expected = [("open", HKLM, entry_path, 0), ("close",), ("open", HKLM, entry_path, 0)]
        expected += [("value", v.encode()) for v in ENTRY_VALUES]
        expected += [("key", HKLM, entry_path, 0), ("close",), ("open", HKCU, settings_path, 0)]
        expected += [("value", v.encode()) for v in SETTINGS_VALUES]
        expected += [("key", HKCU, settings_path, 0), ("close",)]
        self.assertEqual(steps, expected)

        def prefixes(root, path):
            names = path.split(b"\\")
            return [(root, b"\\".join(names[:i + 1])) for i in range(len(names))]
        self.assertEqual(looks, prefixes(HKLM, entry_path) * 2 + prefixes(HKCU, settings_path))

    def test_another_programs_entry_of_the_same_name_stays(self):
        # The entry of the program's name names another program's
        # uninstaller, or one that differs from ours by a fullwidth letter
        # (an ANSI reading would best-fit it to ours): it stays whole, and
        # the run ends as any other (no box, exit code 0).
        for name, command, location in (
                ("Shared", '"C:\\Apps\\Other\\Uninstall.exe"', "C:\\Apps\\Other"),
                ("Wide", None, None)):
            with self.subTest(name=name):
                demo, entry, settings = self.install_with_registry(name=name)
                if command is None:
                    command = '"%s"' % demo.uninstaller.replace("Demo", "\uff24emo", 1)
                    location = demo.folder.replace("Demo", "\uff24emo", 1)
                self.add(entry, "UninstallString", command)
                self.add(entry, "InstallLocation", location)
                before = self.wine.reg("query", entry, "/reg:32").stdout
                result = self.wine.run(demo.command_line(b"/S"), label="others-" + name)
                self.assertEqual((result.exit_code, result.boxes), (0, []))
                self.assertEqual(self.wine.reg("query", entry, "/reg:32").stdout, before)
                self.assertFalse(self.key_exists(settings))
                self.assertFalse(self.wine.exists(demo.log_path))
                self.assertNeighboursIntact()

    def test_missing_keys_are_created_and_removed_again(self):
        demo = self.install(files=("Fresh.exe",))
        result = self.wine.run(demo.command_line(b"/S"), label="missing")
        self.assertEqual(result.boxes, [])
        self.assertFalse(self.key_exists(UNINSTALL + "\\Fresh"))
        self.assertFalse(self.key_exists(PRODUCT + "\\Fresh"))
        # The parents that the settings key's open created stay.
        self.assertTrue(self.key_exists(PRODUCT))

    def test_a_key_with_subkeys_loses_its_values_and_stays(self):
        demo, entry, settings = self.install_with_registry(name="Nested")
        self.add(entry + "\\Components", "Core", "1")
        result = self.wine.run(demo.command_line(b"/S"), label="subkeys")
        self.assertEqual(result.boxes, [])
        self.assertTrue(self.value_exists(entry + "\\Components", "Core"))
        for value in ENTRY_VALUES:
            self.assertFalse(self.value_exists(entry, value), value)
        self.assertTrue(self.value_exists(entry, "EstimatedSize"))
        self.assertFalse(self.key_exists(settings))


class NamesThatReachNoKey(RegistryTestCase):
    TRACED = RegistryCleanup.TRACED

    def test_a_name_the_registry_refuses_lets_the_run_go_on(self):
        # A first line "\\" + 257 bytes + "." gives the longest name there is;
        # the registry refuses it, so the probe lets the run go on and both
        # cleanups end at their open.
        self.install_with_registry()
        name = b"n" * 257
        demo = self.install(log=b"\\" + name + b".\r\n")
        result = self.wine.run(demo.command_line(b"/S"), boxes=[Answer(LEFTOVER_TITLE)],
                               relay=self.TRACED, label="longname")
        self.assertEqual(result.exit_code, 0)
        opens = result.calls("RegCreateKeyExA")
        self.assertEqual(len(opens), 3)
        for call in opens:
            self.assertNotIn(call.retval, (0, ERROR_ACCESS_DENIED))
        self.assertEqual(result.calls("RegDeleteValueA"), [])
        self.assertEqual(result.calls("RegDeleteKeyA"), [])
        self.assertFalse(self.wine.exists(demo.log_path))
        self.assertTrue(self.key_exists(UNINSTALL + "\\Demo"))
        self.assertNeighboursIntact()

    def test_an_empty_name_touches_no_parent_key(self):
        self.install_with_registry()
        self.add(UNINSTALL, "DisplayName", "list")
        self.add(PRODUCT, "Son", "1")
        demo = self.install(log=demo_log_with_empty_name())
        result = self.wine.run(demo.command_line(b"/S"), boxes=[Answer(ERROR_TITLE)],
                               relay=self.TRACED, label="emptyname")
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(result.boxes[0].text, ERROR_TEXT)
        self.assertEqual(result.calls(), [])
        self.assertTrue(self.value_exists(UNINSTALL, "DisplayName"))
        self.assertTrue(self.value_exists(PRODUCT, "Son"))
        self.assertNeighboursIntact()


def demo_log_with_empty_name():
    return b"C:\\Program Files\\Demo\\.exe\r\n"


class RefusedProbe(RegistryTestCase):
    def test_rights_message_in_both_modes_and_nothing_changes(self):
        for arguments, boxes in ((b"", [Answer(CONFIRM_TITLE), Answer(RIGHTS_TITLE)]),
                                 (b"/S", [Answer(RIGHTS_TITLE)])):
            with self.subTest(arguments=arguments):
                name = "Locked" if arguments else "LockedSilent"
                demo, entry, settings = self.install_with_registry(name=name)
                helper_exes.deny_key(self.wine, "HKLM", entry.split("\\", 1)[1])
                before = demo.remaining()
                # A leftover, so that a leftover check, if it ran, would show.
                self.wine.write_file(demo.folder + "\\notes.txt", b"mine")
                result = self.wine.run(demo.command_line(arguments), boxes=boxes,
                                       label="refused")
                self.assertEqual(result.exit_code, 0)
                self.assertBox(result.boxes[-1], RIGHTS_TITLE, RIGHTS_TEXT, [IDOK])
                self.assertEqual(demo.remaining(), sorted(before + ["notes.txt"]))
                self.assertEqual(self.wine.read_file(demo.log_path), demo.log)
                for value in ENTRY_VALUES:
                    self.assertTrue(self.value_exists(entry, value), value)
                for value in SETTINGS_VALUES:
                    self.assertTrue(self.value_exists(settings, value), value)


class LeftoverWarning(RegistryTestCase):
    def test_a_leftover_file_gives_the_warning_in_both_modes(self):
        for arguments, boxes in (
                (b"", [Answer(CONFIRM_TITLE), Answer(LEFTOVER_TITLE), Answer(CLOSING_TITLE)]),
                (b"/S", [Answer(LEFTOVER_TITLE)])):
            with self.subTest(arguments=arguments):
                demo = self.install()
                self.wine.write_file(demo.folder + "\\saves\\slot1.sav", b"progress")
                result = self.wine.run(demo.command_line(arguments), boxes=boxes,
                                       relay=["user32.MessageBoxA"], label="leftover")
                self.assertEqual(result.exit_code, 0)
                folder = demo.folder.encode(self.wine.codepage)
                warning = [b for b in result.boxes if b.title == LEFTOVER_TITLE][0]
                self.assertBox(warning, LEFTOVER_TITLE, LEFTOVER_TEXT % folder, [IDOK])
                calls = [c for c in result.calls("MessageBoxA")
                         if c.args[2].text == LEFTOVER_TITLE]
                self.assertEqual(len(calls), 1)
                self.assertEqual((calls[0].args[0].value, calls[0].args[1].text,
                                  calls[0].args[3].value), (0, LEFTOVER_TEXT % folder, MB_OK))
                self.assertTrue(self.wine.exists(demo.folder + "\\saves\\slot1.sav"))

    def test_only_the_uninstaller_and_dot_names_give_no_warning(self):
        demo = self.install()
        self.wine.write_file(demo.folder + "\\.keep", b"")
        result = self.wine.run(demo.command_line(b"/S"), label="noleftover")
        self.assertEqual(result.boxes, [])


class RegistryLinks(RegistryTestCase):
    """A key of ours that is a symbolic link to another vendor's key: the
    run leaves the link as it is, and the other vendor's key with its values."""

    def link(self, key, target):
        root, path = key.split("\\", 1)
        done = self.wine.wine([self.wine.helper("reg_link"), "make", root, path,
                               target.split("\\", 1)[1]], check=False)
        self.assertEqual(done.returncode, 0, done.stderr)
        # Every process started from now on sees the link.
        self.wine.kill_wine()

    def shown(self, key):
        root, path = key.split("\\", 1)
        done = self.wine.wine(["C:\\tools\\reg_link.exe", "show", root, path], check=False)
        return done.stdout.split(b" ", 1)[0].strip()

    def test_a_link_in_place_of_either_key_leads_nowhere(self):
        # (A link on a parent key is checked on the simulated Windows: here
        # the parents hold the neighbours' keys.)
        for ours, theirs in (("entry", "HKLM\\Software\\Other\\App"),
                             ("settings", "HKCU\\Software\\Other\\Settings")):
            with self.subTest(key=ours):
                name = "Linked" + ours.title()
                demo, entry, settings = self.install_with_registry(name=name)
                key = entry if ours == "entry" else settings
                self.wine.reg("delete", key, "/f")
                reached = theirs
                for value in ENTRY_VALUES + SETTINGS_VALUES:
                    self.add(reached, value, "theirs")
                self.link(key, theirs)
                self.assertEqual(self.shown(key), b"link")

                result = self.wine.run(demo.command_line(b"/S"), label="link-" + name)
                self.assertEqual(result.exit_code, 0)
                for value in ENTRY_VALUES + SETTINGS_VALUES:
                    self.assertTrue(self.value_exists(reached, value), (ours, value))
                self.assertEqual(self.shown(key), b"link")
                # The key that was no link went as always.
                other = settings if ours == "entry" else entry
                self.assertFalse(self.key_exists(other), other)
                for path in demo.files:
                    self.assertFalse(self.wine.exists(path), path)


if __name__ == "__main__":
    winetest.main()
