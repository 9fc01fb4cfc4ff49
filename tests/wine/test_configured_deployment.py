#!/usr/bin/env python3
"""What a configured exe does for deployment under Wine: run from a current
directory inside a subfolder of the install folder (a shortcut's working
folder) it still removes everything, with exit code 0; a quiet run that
leaves only the user's own document ends with 0, or with 145 when the
author asks for it (--exit-code-leftovers); a settings key named by its
whole path (--settings-key-path) goes with all its subkeys (--settings-tree),
while its parents and a neighbour stay, and a link among its subkeys stays
with the key above it and what it points to (exit code 145); the product's
version reaches the version resource, the file version stays."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import expected  # noqa: E402
import helper_exes  # noqa: E402
import programs  # noqa: E402
import scriptcheck  # noqa: E402
from test_configured import configure_on_linux  # noqa: E402

FILES = ("readme.txt", "data\\base.pak", "data\\maps\\west.map", "help\\index.htm")
QUIET = ["--language", "en", "--quiet-silent", "--remove-empty-folders"]
SETTINGS = "HKCU\\Software\\Lumenhaus\\Atelier Photo"


def tree(settings):
    """Quiet, with the whole settings key and its subkeys."""
    return QUIET + ["--settings-key-path", settings, "--settings-values", "Theme",
                    "--settings-tree"]


class Deployment(scriptcheck.ScriptTestCase):
    def install_configured(self, arguments, folder, name="Demo"):
        configured = configure_on_linux(self.wine, arguments, name + "-uninstall.exe")
        demo = programs.install(self.wine, folder, name, files=(name + ".exe",) + FILES)
        self.wine.write_file(demo.uninstaller, configured)
        return demo

    def key_exists(self, key):
        return self.wine.reg("query", key, check=False).returncode == 0

    def test_a_current_directory_in_a_subfolder_holds_nothing(self):
        demo = self.install_configured(QUIET + ["--exit-code-leftovers"], "C:\\Apps\\Started")
        result = demo.run(b"/S", directory=demo.folder + "\\data\\maps", label="cwd")
        self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_REMOVED, []))
        self.assertEqual(scriptcheck.wait_gone(self.wine, [demo.folder]), [])

    def test_the_users_document_alone_gives_0_unless_the_author_asks(self):
        for leftovers, code in ((False, expected.EXIT_REMOVED), (True, expected.EXIT_LEFTOVERS)):
            with self.subTest(leftovers=leftovers):
                name = "Kept" if leftovers else "Plain"
                demo = self.install_configured(
                    QUIET + (["--exit-code-leftovers"] if leftovers else []),
                    "C:\\Apps\\" + name, name)
                document = demo.folder + "\\data\\my picture.png"
                self.wine.write_file(document, b"the user's own")
                result = demo.run(b"/S", label="document-" + name)
                self.assertEqual((result.exit_code, result.boxes), (code, []))
                self.assertEqual(scriptcheck.wait_gone(self.wine, [demo.uninstaller]), [])
                self.assertEqual(self.wine.listing(demo.folder), ["data", "data\\my picture.png"])
                self.assertFalse(self.key_exists(programs.keys(name)[0]))

    def settings_tree(self, settings):
        """The settings key with values and two levels of subkeys, a value
        in its parent and a neighbour key that stay."""
        for key, value in ((settings, "Theme"), (settings, "Language"),
                           (settings + "\\Recent\\Files", "1"),
                           (settings + "\\Recent\\Folders", "1"),
                           (settings + "\\Window", "Size"),
                           ("HKCU\\Software\\Lumenhaus", "Licence"),
                           ("HKCU\\Software\\Lumenhaus\\Atelier Video", "Theme")):
            self.wine.reg("add", key, "/v", value, "/t", "REG_SZ", "/d", "x", "/f")

    def assert_neighbours_stay(self):
        for key, value in (("HKCU\\Software\\Lumenhaus", "Licence"),
                           ("HKCU\\Software\\Lumenhaus\\Atelier Video", "Theme")):
            self.assertEqual(self.wine.reg("query", key, "/v", value, check=False).returncode, 0)

    def test_the_settings_key_goes_with_its_subkeys(self):
        demo = self.install_configured(tree(SETTINGS), "C:\\Apps\\Atelier", "Atelier")
        self.settings_tree(SETTINGS)
        result = demo.run(b"/S", label="tree")
        self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_REMOVED, []))
        self.assertFalse(self.key_exists(SETTINGS))
        self.assert_neighbours_stay()
        self.assertEqual(scriptcheck.wait_gone(self.wine, [demo.folder]), [])

    def test_a_link_among_the_subkeys_stays_and_keeps_the_key(self):
        settings = SETTINGS + " Linked"
        demo = self.install_configured(tree(settings), "C:\\Apps\\Linked", "Linked")
        self.settings_tree(settings)
        target = "Software\\Lumenhaus\\Atelier Video"
        # What the link leads to has a subkey of its own, which stays.
        self.wine.reg("add", "HKCU\\" + target + "\\Presets", "/v", "Warm", "/d", "1", "/f")
        done = self.wine.wine([self.wine.helper("reg_link"), "make", "HKCU",
                               settings.split("\\", 1)[1] + "\\Recent\\Shared", target],
                              check=False)
        self.assertEqual(done.returncode, 0, done.stderr)
        # Every process started from now on sees the link.
        self.wine.kill_wine()
        result = demo.run(b"/S", label="tree-link")
        self.assertEqual((result.exit_code, result.boxes), (expected.EXIT_LEFTOVERS, []))
        shown = self.wine.wine(["C:\\tools\\reg_link.exe", "show", "HKCU",
                                settings.split("\\", 1)[1] + "\\Recent\\Shared"], check=False)
        self.assertEqual(shown.stdout.split(b" ", 1)[0].strip(), b"link")
        # The rest of the tree went; the key above the link and its own parent stay.
        self.assertFalse(self.key_exists(settings + "\\Recent\\Files"))
        self.assertFalse(self.key_exists(settings + "\\Window"))
        self.assertTrue(self.key_exists(settings + "\\Recent"))
        self.assertNotEqual(self.wine.reg("query", settings, "/v", "Theme",
                                          check=False).returncode, 0)
        self.assert_neighbours_stay()
        self.assertTrue(self.key_exists("HKCU\\" + target + "\\Presets"))
        self.assertEqual(scriptcheck.wait_gone(self.wine, [demo.folder]), [])

    def test_the_product_version_is_the_products(self):
        configured = configure_on_linux(self.wine, ["--product", "Atelier Photo",
                                                    "--product-version", "2.10.0.7"],
                                        "Uninstall-version.exe")
        self.wine.write_file("C:\\tools\\Uninstall.exe", configured)
        with open(self.wine.exe, "rb") as f:
            self.wine.write_file("C:\\tools\\Plain.exe", f.read())
        found = helper_exes.resources(self.wine, "C:\\tools\\Uninstall.exe")
        plain = helper_exes.resources(self.wine, "C:\\tools\\Plain.exe")
        self.assertEqual(found[b"product_version"], [b"2.10.0.7"])
        self.assertEqual(found[b"ProductVersion"], [b"2.10.0.7"])
        self.assertEqual(found[b"ProductName"], [b"Atelier Photo"])
        # The file version is the uninstaller's own.
        self.assertEqual(found[b"file_version"], plain[b"file_version"])
        self.assertEqual(found[b"FileVersion"], plain[b"FileVersion"])
        self.assertNotEqual(plain[b"product_version"], [b"2.10.0.7"])


if __name__ == "__main__":
    winetest.main()
