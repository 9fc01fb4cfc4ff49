#!/usr/bin/env python3
"""The installer side, end to end: the example installer (installer/example,
built with makensis from the NSIS include) installs silently, install-log
check --strict passes on the log it wrote, and the real Uninstall.exe then
removes the program, silently and interactively, leaving the prefix's files
and registry as they were. Besides: an install with a subfolder, where check
foretells the leftover warning that the exe shows; a log and .reg file made
by install-log make; and the tool's Windows build, which must agree with
the Linux one."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import installer_e2e as e2e  # noqa: E402
import installlog  # noqa: E402

EXAMPLE_FILES = ("Demo.cmd", "Demo.ini", "readme.txt")


class ExampleInstaller(winetest.WineTestCase):
    @classmethod
    def setUpClass(cls):
        session = winetest.SESSION
        built = e2e.makensis(e2e.EXAMPLE, os.path.join(session.artifacts, "DemoSetup.exe"),
                             session)
        cls.setup = e2e.install_tool(session, built, "DemoSetup.exe")

    def install_example(self, folder):
        self.assertEqual(e2e.run_installer(self.wine, self.setup, folder), 0)
        self.assertEqual(self.wine.listing(folder),
                         sorted(EXAMPLE_FILES + ("INSTALL.LOG", "Uninstall.exe")))
        demo = e2e.installed(self.wine, folder, EXAMPLE_FILES)
        verdicts = installlog.check(self.wine, demo.log_path, folder, strict=True)
        self.assertEqual((verdicts.exit_code, verdicts.warnings()), (0, []), verdicts.output)
        self.assertEqual(verdicts.leftover, False)
        return demo

    def test_silent_install_and_uninstall_leave_the_prefix_as_it_was(self):
        folder = "C:\\Program Files\\Demo"
        before = e2e.snapshot(self.wine, whole=True)
        demo = self.install_example(folder)
        self.assertEqual(demo.log, b"".join(p.encode() + b"\r\n" for p in demo.files))
        values = e2e.entry_values(self.wine, "Demo")
        self.assertEqual(values["UninstallString"],
                         ('"%s\\Uninstall.exe"' % folder).encode("utf-16-le") + b"\0\0")
        self.assertEqual(values["VersionMajor"], b"\x01\0\0\0")
        self.assertEqual(e2e.entry_values(self.wine, "Demo", view="64"), {})
        self.assertIn(("key", e2e.SETTINGS_KEY + "\\Demo"), e2e.reg_tree(
            self.wine, "HKCU", "Software\\Quevarin", "64") or {("key", "missing")})

        result = demo.run(b"/S", label="uninstall-silent")
        self.assertEqual((result.exit_code, result.boxes), (0, []))
        self.assertEqual(e2e.wait_removed(self.wine, demo), [])
        e2e.assert_as_before(self, before, e2e.snapshot(self.wine, whole=True))

    def test_interactive_uninstall_leaves_the_prefix_as_it_was(self):
        folder = "C:\\Program Files\\Demo Interactive"
        before = e2e.snapshot(self.wine)
        demo = self.install_example(folder)
        result = demo.run(boxes=[Answer(e2e.CONFIRM_TITLE), Answer(e2e.CLOSING_TITLE)],
                          label="uninstall-interactive")
        self.assertEqual(result.exit_code, 0)
        self.assertIn(b" Demo ", result.boxes[0].text)
        self.assertEqual(e2e.wait_removed(self.wine, demo), [])
        e2e.assert_as_before(self, before, e2e.snapshot(self.wine))

    def test_subfolders_bring_the_leftover_warning_that_check_foretold(self):
        folder = "C:\\Program Files\\Demo Data"
        files = [("Demo.exe", b"main"), ("data\\level1.dat", b"1"),
                 ("data\\maps\\north.map", b"2"), ("readme.txt", b"3")]
        setup = e2e.build_installer(self.wine, files, "Demo")
        before = e2e.snapshot(self.wine)
        self.assertEqual(e2e.run_installer(self.wine, setup, folder), 0)
        demo = e2e.installed(self.wine, folder, [f for f, _ in files])

        verdicts = installlog.check(self.wine, demo.log_path, folder)
        self.assertEqual((verdicts.exit_code, verdicts.leftover), (0, True), verdicts.output)
        self.assertEqual([line[2] for line in verdicts.lines], ["removes"] * 4)
        self.assertEqual(installlog.check(self.wine, demo.log_path, folder,
                                          strict=True).exit_code, 1)

        result = demo.run(b"/S", boxes=[Answer(e2e.LEFTOVER_TITLE)], label="uninstall-subfolders")
        self.assertEqual(result.exit_code, 0)
        self.assertIn(folder.encode(), result.boxes[0].text)
        # Folders are never removed: the install folder keeps the emptied ones.
        self.assertEqual(e2e.wait_removed(self.wine, demo, folder_gone=False), [])
        self.assertEqual(self.wine.listing(folder), ["data", "data\\maps"])
        kept = [os.path.join("Program Files", "Demo Data")] + \
            [os.path.join("Program Files", "Demo Data", *p.split("\\"))
             for p in ("data", "data\\maps")]
        e2e.assert_as_before(self, before, e2e.snapshot(self.wine), kept_files=kept)

    def test_the_include_refuses_the_root_of_a_drive(self):
        # NSIS itself passes over a drive root given with /D= unless allowed.
        setup = e2e.build_installer(self.wine, [("Root.exe", b"main")], "Root",
                                    settings=["AllowRootDirInstall true"])
        self.assertEqual(e2e.run_installer(self.wine, setup, "C:\\"), 2)
        for name in ("Root.exe", "INSTALL.LOG", "Uninstall.exe"):
            self.assertFalse(self.wine.exists("C:\\" + name), name)
        self.assertEqual(e2e.entry_values(self.wine, "Root"), {})

    def test_log_and_keys_made_by_install_log_make_uninstall_cleanly(self):
        folder = "C:\\Program Files\\Demo Made"
        staging = os.path.join(self.wine.artifacts, "staging")
        names = ("Demo.exe", "Caf\u00e9.txt", "readme.txt")
        for name in names:
            os.makedirs(staging, exist_ok=True)
            with open(os.path.join(staging, name), "wb") as f:
                f.write(name.encode())
        log = os.path.join(self.wine.artifacts, "made.log")
        reg = os.path.join(self.wine.artifacts, "made.reg")
        done = installlog.run("make", "--install-folder", folder, "--main", "Demo.exe", staging,
                              "--codepage", self.wine.codepage[2:], "-o", log, "--reg", reg,
                              "--publisher", "Quevarin", "--version", "1.2")
        self.assertEqual(done.returncode, 0, done.stderr)

        before = e2e.snapshot(self.wine)
        for name in names:
            with open(os.path.join(staging, name), "rb") as f:
                self.wine.write_file(folder + "\\" + name, f.read())
        with open(log, "rb") as f:
            self.wine.write_file(folder + "\\INSTALL.LOG", f.read())
        with open(self.wine.exe, "rb") as f:
            self.wine.write_file(folder + "\\Uninstall.exe", f.read())
        with open(reg, "rb") as f:
            self.wine.write_file("C:\\tools\\made.reg", f.read())
        self.wine.reg("import", "C:\\tools\\made.reg", "/reg:32")
        values = e2e.entry_values(self.wine, "Demo")
        self.assertEqual(values["InstallLocation"], folder.encode("utf-16-le") + b"\0\0")
        self.assertEqual(values["VersionMinor"], b"\x02\0\0\0")

        demo = e2e.installed(self.wine, folder, names)
        result = demo.run(b"/S", label="uninstall-made")
        self.assertEqual((result.exit_code, result.boxes), (0, []))
        self.assertEqual(e2e.wait_removed(self.wine, demo), [])
        e2e.assert_as_before(self, before, e2e.snapshot(self.wine))

    def test_windows_build_of_the_tool_agrees_with_the_linux_one(self):
        e2e.install_tool(self.wine, installlog.windows_tool(), "install-log.exe")
        logs = {
            1252: b"C:\\Caf\xe9\\D\xe9mo.exe\r\nC:\\Caf\xe9\\a\x81.txt\r\nC:\\Caf\xe9\\b\tc\r\n"
                  b"C:\\Caf\xe9\\data\\x.txt \r\nrelative.txt\r\nC:\\Other\\y.txt\r\n",
            932: b"C:\\\x95\x5c\\\x95\x5c\x8c\x76.exe\r\nC:\\\x95\x5c\\\x95\r\n"
                 b"C:\\\x95\x5c\\sub\\\x8e\x5a.txt\r\nC:\\\x95\x5c\\\x80\x81\x80\xa0.txt\r\n",
        }
        for codepage, log in logs.items():
            with self.subTest(codepage=codepage):
                self.wine.write_file("C:\\tools\\agree.log", log)
                arguments = ["check", "--tsv", "--codepage", str(codepage)]
                linux = installlog.run(*(arguments + [self.wine.host_path("C:\\tools\\agree.log")]))
                windows = self.wine.wine(["C:\\tools\\install-log.exe"] + arguments +
                                         ["C:\\tools\\agree.log"], check=False)
                self.assertEqual(windows.returncode, linux.returncode)
                self.assertEqual(windows.stdout.decode("utf-8").splitlines(),
                                 linux.stdout.decode("utf-8").splitlines())

        names = ("D\u00e9mo.exe", "Caf\u00e9.txt", "\u0152uvre\\\u00e9t\u00e9.txt")
        for name in names:
            self.wine.write_file("C:\\tools\\staging\\" + name, b"x")
        made = {}
        for side in ("linux", "windows"):
            out = "C:\\tools\\made-%s" % side
            arguments = ["make", "--install-folder", "C:\\Program Files\\D\u00e9mo", "--main",
                         names[0], "--codepage", "1252"]
            if side == "linux":
                done = installlog.run(*(arguments + [
                    self.wine.host_path("C:\\tools\\staging"), "-o", self.wine.host_path(out + ".log"),
                    "--reg", self.wine.host_path(out + ".reg")]))
            else:
                done = self.wine.wine(["C:\\tools\\install-log.exe"] + arguments + [
                    "C:\\tools\\staging", "-o", out + ".log", "--reg", out + ".reg"], check=False)
            self.assertEqual(done.returncode, 0, done.stderr)
            made[side] = (self.wine.read_file(out + ".log"), self.wine.read_file(out + ".reg"))
        self.assertEqual(made["windows"], made["linux"])
        self.assertIn(b"\\\x8cuvre\\\xe9t\xe9.txt\r\n", made["linux"][0])


if __name__ == "__main__":
    winetest.main()
