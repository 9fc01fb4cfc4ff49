#!/usr/bin/env python3
"""A configured Uninstall.exe (install-log configure) under Wine: it starts
and runs its uninstall with the same boxes (French, as configured), and the
system reads its rebuilt resources: the version resource in the configured
language with the given strings, and the manifest as before. The tool's
Windows build writes the same bytes as the Linux one."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import installer_e2e as e2e  # noqa: E402
import installlog  # noqa: E402
import helper_exes  # noqa: E402
from expected import CLOSING_TEXT, CLOSING_TITLE, CONFIRM_TEXT, CONFIRM_TITLE  # noqa: E402

FRENCH = ["--language", "fr", "--description", "Demo uninstaller", "--company", "Acme",
          "--product", "Demo"]
EVERYTHING = ["--language", "ja,en,fr", "--key-name", "{6B29FC40-CA47-1067-B31D-00DD010662DA}",
              "--settings-key", "Software\\Acme\\Demo", "--settings-values", "Volume,Fen\u00eatre",
              "--remove-empty-folders", "--quiet-silent", "--company", "Acme \u682a\u5f0f\u4f1a\u793e"]


def configure_on_linux(session, arguments, name):
    """The exe configured by the Linux tool, as a file of the artifacts."""
    out = os.path.join(session.artifacts, name)
    done = subprocess.run([installlog.tool(), "configure", session.configurable_exe, "-o", out]
                          + arguments,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    if done.returncode != 0:
        raise winetest.WineError("configure failed: %s" % done.stderr.decode(errors="replace"))
    with open(out, "rb") as f:
        return f.read()


class ConfiguredExe(winetest.WineTestCase):
    def test_starts_and_runs_with_its_boxes(self):
        configured = configure_on_linux(self.wine, FRENCH, "Uninstall-fr.exe")
        demo = self.install()
        self.wine.write_file(demo.uninstaller, configured)
        result = demo.run(b"", boxes=[Answer(CONFIRM_TITLE), Answer(CLOSING_TITLE)],
                          label="configured")
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(result.boxes[0].text, CONFIRM_TEXT % b"Demo")
        self.assertEqual(result.boxes[1].text, CLOSING_TEXT)
        for path in demo.files + [demo.log_path]:
            self.assertFalse(self.wine.exists(path), path)

    def test_the_system_reads_the_rebuilt_resources(self):
        configured = configure_on_linux(self.wine, FRENCH, "Uninstall-fr.exe")
        self.wine.write_file("C:\\tools\\Uninstall.exe", configured)
        found = helper_exes.resources(self.wine, "C:\\tools\\Uninstall.exe")
        self.assertEqual(found[b"translation"], [b"040c 1200"])
        self.assertEqual(found[b"FileDescription"], [b"Demo uninstaller"])
        self.assertEqual(found[b"CompanyName"], [b"Acme"])
        self.assertEqual(found[b"ProductName"], [b"Demo"])
        self.assertEqual(found[b"OriginalFilename"], [b"Uninstall.exe"])
        self.assertEqual(found[b"run_level"], [b"2 ui_access=0"])
        self.assertEqual(found[b"dpiAware"], [b"true/pm"])

    def test_the_windows_build_of_the_tool_writes_the_same_bytes(self):
        linux = configure_on_linux(self.wine, EVERYTHING, "Uninstall-everything.exe")
        e2e.install_tool(self.wine, installlog.windows_tool(), "install-log.exe")
        with open(self.wine.configurable_exe, "rb") as f:
            self.wine.write_file("C:\\tools\\released.exe", f.read())
        done = self.wine.wine(["C:\\tools\\install-log.exe", "configure", "C:\\tools\\released.exe",
                               "-o", "C:\\tools\\windows.exe", "--codepage", "1252"] + EVERYTHING,
                              check=False)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.wine.read_file("C:\\tools\\windows.exe"), linux)
        shown = self.wine.wine(["C:\\tools\\install-log.exe", "configure", "--show",
                                "C:\\tools\\windows.exe"], check=False)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertIn("  language ja (0x0411), the fallback:\n", shown.stdout.decode("utf-8"))

    def test_the_windows_build_reads_and_writes_only_what_it_should(self):
        e2e.install_tool(self.wine, installlog.windows_tool(), "install-log.exe")
        with open(self.wine.configurable_exe, "rb") as f:
            released = f.read()
        self.wine.write_file("C:\\tools\\released.exe", released)
        tool = "C:\\tools\\install-log.exe"
        folder = self.wine.wine([tool, "configure", "--show", "C:\\tools"], check=False)
        self.assertEqual(folder.returncode, 2, folder.stderr)
        self.assertIn(b"cannot read C:\\tools: is a folder", folder.stderr)
        # Its input, also by a name that differs in case only.
        over = self.wine.wine([tool, "configure", "C:\\tools\\released.exe", "-o",
                               "C:\\TOOLS\\Released.EXE", "--exit-codes"], check=False)
        self.assertEqual(over.returncode, 2, over.stderr)
        self.assertIn(b"is the same file as the exe C:\\tools\\released.exe", over.stderr)
        self.assertEqual(self.wine.read_file("C:\\tools\\released.exe"), released)
        # An earlier output is replaced whole; no new file is left beside it.
        self.wine.write_file("C:\\tools\\out.exe", b"an earlier output")
        done = self.wine.wine([tool, "configure", "C:\\tools\\released.exe", "-o",
                               "C:\\tools\\out.exe", "--exit-codes"], check=False)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(len(self.wine.read_file("C:\\tools\\out.exe")), len(released))
        self.assertEqual([n for n in os.listdir(self.wine.host_path("C:\\tools"))
                          if n.startswith(".install-log-")], [])

    def test_the_windows_build_refuses_an_argument_that_is_no_text(self):
        # A surrogate without its pair, which a Windows command line may
        # hold: as U+FFFD it would name another file than the one given.
        e2e.install_tool(self.wine, installlog.windows_tool(), "install-log.exe")
        with open(self.wine.configurable_exe, "rb") as f:
            self.wine.write_file("C:\\tools\\released.exe", f.read())
        line = ('"C:\\tools\\install-log.exe" configure C:\\tools\\released.exe '
                '-o C:\\tools\\lone\ud800.exe')
        self.wine.write_file("C:\\tools\\surrogate.txt",
                             b"\xff\xfe" + line.encode("utf-16-le", "surrogatepass"))
        done = self.wine.wine(["C:\\tools\\launcher.exe", "runw", "C:\\tools\\surrogate.txt"],
                              check=False)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn(b"install-log: argument 4 holds a UTF-16 surrogate without its pair",
                      done.stderr)
        self.assertEqual([n for n in os.listdir(self.wine.host_path("C:\\tools"))
                          if n.startswith("lone")], [])


if __name__ == "__main__":
    winetest.main()
