#!/usr/bin/env python3
"""An upgrade from 2.1 to 2.2 with the NSIS include while 2.1's program runs
(its exe, or its DLL loaded by another program), in place and with
${UninstallerRemovePrevious} from another folder: silently the install
stops before it writes, with exit code 32, and 2.1 stays whole, its DLL
2.1's; interactively a box in the installer's language with Retry and
Cancel names the file in use (Wine's Restart Manager names no program),
Cancel leaves 2.1 whole, and Retry once the program ended installs 2.2.
Without the look, File cannot write the DLL and, silently, goes on without
it: the entry would say 2.2 over 2.1's DLL."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import installer_e2e as e2e  # noqa: E402

REMOVE_PREVIOUS = ["${UninstallerRemovePrevious}"]
EXIT_FILES_IN_USE = 32
# The include's texts in French (the e2e scripts' UNINSTALLER_LANGUAGES),
# with the path of the file in use.
IN_USE_FILE = ("Un fichier que cette installation remplace est en cours d'utilisation : %s\r\n"
               "\r\nFermez le programme qui l'utilise, puis cliquez sur Réessayer, ou cliquez "
               "sur Annuler pour arrêter l'installation.")
STOPPED_BEFORE = "L'installation s'est arrêtée avant d'installer quoi que ce soit."


def words(text):
    """A box's text, its line ends and spaces as single spaces."""
    if isinstance(text, bytes):
        text = text.decode("utf-8")
    return " ".join(text.split())


class UpgradeWhileInUse(winetest.WineTestCase):
    def payload(self, number):
        """A version's files: the real program (run_program) and DLL, each
        with the version's bytes after it, which the loader ignores."""
        program = self.wine.read_file(self.wine.helper("run_program"))
        with open(os.path.join(os.path.dirname(self.wine.launcher), "codec.dll"), "rb") as f:
            codec = f.read()
        mark = number.encode()
        return [("Atelier.exe", program + mark), ("codec.dll", codec + mark),
                ("readme.txt", mark)]

    def setup(self, key, number):
        return e2e.build_installer(
            self.wine, self.payload(number), "Atelier", before=REMOVE_PREVIOUS,
            defines=['UNINSTALLER_KEY_NAME "%s"' % key, 'UNINSTALLER_VERSION "%s"' % number],
            languages=["French"])

    def cases(self, test):
        """(case, key, 2.1's folder, 2.2's folder, what is in use) for an
        upgrade in place and from another folder, with the exe running or
        the DLL loaded; 2.1 installed, and a 2.2 installer."""
        for where, later_end in (("in place", ""), ("from another folder", " 2.2")):
            for how in ("exe", "dll"):
                key = "%s %s %s" % (test, how, later_end.strip() or "same")
                earlier = "C:\\Program Files\\" + key
                self.assertEqual(e2e.run_installer(self.wine, self.setup(key, "2.1"), earlier,
                                                   "setup-2.1"), 0)
                yield "%s, %s" % (where, how), key, earlier, earlier + later_end, how

    def in_use(self, folder, how):
        if how == "exe":
            return self.wine.running(folder + "\\Atelier.exe")
        return self.wine.running(self.wine.helper("run_program"), folder + "\\codec.dll")

    def state(self, key, folder):
        return (self.wine.listing(folder), self.wine.read_file(folder + "\\codec.dll"),
                self.wine.read_file(folder + "\\INSTALL.LOG"), e2e.entry_values(self.wine, key))

    def assert_installed(self, key, number, folder):
        for name, content in self.payload(number):
            self.assertEqual(self.wine.read_file(folder + "\\" + name), content, name)
        self.assertEqual(e2e.text(e2e.entry_values(self.wine, key)["DisplayVersion"]), number)

    def test_a_silent_upgrade_stops_before_it_writes(self):
        for case, key, earlier, later, how in self.cases("Silent"):
            with self.subTest(case):
                before = self.state(key, earlier)
                with self.in_use(earlier, how):
                    exit_code = e2e.run_installer(self.wine, self.setup(key, "2.2"), later,
                                                  "setup-2.2-" + how)
                self.assertEqual(exit_code, EXIT_FILES_IN_USE)
                self.assertEqual(self.state(key, earlier), before)
                self.assertTrue(self.wine.read_file(earlier + "\\codec.dll").endswith(b"2.1"))
                if later != earlier:
                    self.assertFalse(self.wine.exists(later))

    def test_cancel_keeps_2_1_and_retry_once_it_ended_installs_2_2(self):
        for case, key, earlier, later, how in self.cases("Asked"):
            with self.subTest(case):
                before = self.state(key, earlier)
                held = earlier + ("\\Atelier.exe" if how == "exe" else "\\codec.dll")
                setup = self.setup(key, "2.2")
                with self.in_use(earlier, how):
                    # Escape on the box that asks (Cancel), Return on the stop's.
                    exit_code, titles, boxes = e2e.run_installer_interactive(
                        self, setup, later, "setup-cancel-" + how,
                        answer=lambda box: "Escape" if len(box.buttons) > 1 else "Return")
                    self.assertEqual((exit_code, len(boxes)), (e2e.INSTALL_STOPPED, 2), titles)
                    self.assertEqual(words(boxes[0].text), words(IN_USE_FILE % held))
                    self.assertEqual(boxes[0].buttons, [b"&Retry", b"Cancel"])
                    self.assertTrue(words(boxes[1].text).endswith(words(STOPPED_BEFORE)))
                    self.assertEqual(self.state(key, earlier), before)

                with self.in_use(earlier, how) as end:
                    # The user closes the program, then clicks Retry.
                    def close_then_retry(box):
                        end()
                        return "Return"
                    exit_code, titles, boxes = e2e.run_installer_interactive(
                        self, setup, later, "setup-retry-" + how, answer=close_then_retry)
                self.assertEqual((exit_code, len(boxes)), (0, 1), titles)
                self.assertEqual(words(boxes[0].text), words(IN_USE_FILE % held))
                self.assert_installed(key, "2.2", later)
                if later != earlier:
                    self.assertFalse(self.wine.exists(earlier))

if __name__ == "__main__":
    winetest.main()
