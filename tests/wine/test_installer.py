#!/usr/bin/env python3
"""The installer side, end to end: the example installer (installer/example,
a program with eight files in subfolders two deep, accented names and two
shortcuts, built with makensis from the NSIS include) installs silently,
install-log check predicts a clean uninstall, and the uninstall started as
the installed-programs list starts it leaves nothing but the settings key's
parent. Besides: the configured exe's removal of emptied folders and its
exit codes; installs that stop (a refused install folder, a refused path
half way, a wildcard, a folder named otherwise than Windows makes it) and
leave nothing; scripts that do not compile (a
wildcard, a define after the include); the access list of a folder outside
Program Files, and such a folder that holds other files, which stops the
install; a settings key given with its HKCU\\ prefix; a log and .reg file made by install-log make; the tool's
Windows build, which must agree with the Linux one."""

import datetime
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import installer_e2e as e2e  # noqa: E402
import installlog  # noqa: E402
import expected  # noqa: E402
from expected import PRODUCT, VENDOR  # noqa: E402

EXAMPLE_FOLDER = "C:\\Program Files\\D\u00e9mo Quevarin"
EXAMPLE_FILES = ("Demo.cmd", "Demo.ini", "readme.txt", "Notes de version.txt",
                 "aide\\\u00c0 propos.txt", "donn\u00e9es\\carte du monde.txt",
                 "donn\u00e9es\\niveaux\\niveau 1.dat", "donn\u00e9es\\niveaux\\niveau 2.dat")
EXAMPLE_SHORTCUTS = ("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\D\u00e9mo.lnk",
                     "C:\\users\\Public\\Desktop\\D\u00e9mo.lnk")
# The settings key's parent, which the install made and logged: it goes
# with the uninstall, and no key stays.
EXAMPLE_MADE_KEYS = ("HKEY_CURRENT_USER" + VENDOR[len("HKCU"):] + "\\",)
EXAMPLE_KEPT_KEYS = ()

def kib(size):
    return (size + 1023) // 1024


class ExampleInstaller(winetest.WineTestCase):
    @classmethod
    def setUpClass(cls):
        session = winetest.SESSION
        built = e2e.makensis(e2e.EXAMPLE, os.path.join(session.artifacts, "DemoSetup.exe"),
                             session)
        cls.setup = e2e.install_tool(session, built, "DemoSetup.exe")

    def test_silent_install_and_quiet_uninstall_from_the_entry_leave_nothing(self):
        before = e2e.snapshot(self.wine, whole=True)
        self.assertEqual(e2e.run_installer(self.wine, self.setup, EXAMPLE_FOLDER), 0)
        folder_names = ["aide", "donn\u00e9es", "donn\u00e9es\\niveaux"]
        self.assertEqual(self.wine.listing(EXAMPLE_FOLDER),
                         sorted(list(EXAMPLE_FILES) + folder_names +
                                ["INSTALL.LOG", "Uninstall.exe"]))
        demo = e2e.installed(self.wine, EXAMPLE_FOLDER, EXAMPLE_FILES)
        # The files in the order the script installs them, the shortcuts, then
        # the vendor's key that the install made for the settings key.
        self.assertEqual(demo.log, e2e.log_of(self.wine, list(demo.files) +
                                              list(EXAMPLE_SHORTCUTS) + list(EXAMPLE_MADE_KEYS)))
        for shortcut in EXAMPLE_SHORTCUTS:
            self.assertTrue(self.wine.exists(shortcut), shortcut)
        e2e.check_predicts_clean(self, demo, outside=EXAMPLE_SHORTCUTS)

        values = e2e.entry_values(self.wine, "Demo")
        quoted = '"%s\\Uninstall.exe"' % EXAMPLE_FOLDER
        texts = {name: e2e.text(values[name]) for name in (
            "DisplayName", "DisplayVersion", "Publisher", "UninstallString",
            "QuietUninstallString", "InstallLocation", "DisplayIcon", "URLInfoAbout")}
        self.assertEqual(texts, {
            "DisplayName": "D\u00e9mo", "DisplayVersion": "1.0", "Publisher": "Quevarin",
            "UninstallString": quoted, "QuietUninstallString": quoted + " /S",
            "InstallLocation": EXAMPLE_FOLDER, "DisplayIcon": demo.files[0],
            "URLInfoAbout": "https://quevarin.example/demo"})
        dwords = {name: int.from_bytes(values[name], "little") for name in (
            "VersionMajor", "VersionMinor", "NoModify", "NoRepair", "EstimatedSize")}
        sizes = [os.path.getsize(self.wine.host_path(p)) for p in
                 list(demo.files) + list(EXAMPLE_SHORTCUTS) + [demo.uninstaller, demo.log_path]]
        self.assertEqual(dwords, {"VersionMajor": 1, "VersionMinor": 0, "NoModify": 1,
                                  "NoRepair": 1, "EstimatedSize": sum(kib(s) for s in sizes)})
        # The machine's local date, as the prefix shares its clock.
        installed_on = datetime.datetime.strptime(e2e.text(values["InstallDate"]), "%Y%m%d")
        self.assertLessEqual(abs((datetime.datetime.now() - installed_on).days), 1)
        self.assertEqual(e2e.entry_values(self.wine, "Demo", view="64"), {})
        self.assertIn(("key", VENDOR + "\\Demo"),
                      e2e.reg_tree(self.wine, "HKCU", VENDOR[len("HKCU\\"):], "64"))

        e2e.assert_quiet_uninstall(self, "Demo", demo, before, whole=True,
                                   kept_keys=EXAMPLE_KEPT_KEYS)


class IncludeBehaviour(winetest.WineTestCase):
    def test_emptied_subfolders_go_with_the_uninstall(self):
        folder = "C:\\Program Files\\Demo Data"
        files = [("Folders.exe", b"main"), ("data\\level1.dat", b"1"),
                 ("data\\maps\\north.map", b"2"), ("readme.txt", b"3")]
        setup = e2e.build_installer(self.wine, files, "Folders")
        before = e2e.snapshot(self.wine)
        self.assertEqual(e2e.run_installer(self.wine, setup, folder), 0)
        demo = e2e.installed(self.wine, folder, [f for f, _ in files])
        e2e.check_predicts_clean(self, demo)

        e2e.assert_quiet_uninstall(self, "Folders", demo, before)

    def test_a_users_file_left_in_a_subfolder_gives_exit_code_0_and_no_box(self):
        folder = "C:\\Program Files\\Demo Kept"
        files = [("Kept.exe", b"main"), ("data\\maps\\north.map", b"1"), ("data\\level.dat", b"2")]
        setup = e2e.build_installer(self.wine, files, "Kept")
        self.assertEqual(e2e.run_installer(self.wine, setup, folder), 0)
        demo = e2e.installed(self.wine, folder, [f for f, _ in files])
        self.wine.write_file(folder + "\\data\\maps\\saved.map", b"the user's")

        e2e.assert_quiet_uninstall(self, "Kept", demo, folder_gone=False)
        # What holds the user's file stays; the rest of the install goes.
        self.assertEqual(self.wine.listing(folder),
                         ["data", "data\\maps", "data\\maps\\saved.map"])
        self.assertEqual(e2e.entry_values(self.wine, "Kept"), {})

    def test_a_refused_install_folder_leaves_nothing(self):
        # 259 bytes with "\Uninstall.exe" is the most; one more is refused,
        # before the SetOutPath that would make the folder or after it.
        stem = "C:\\Program Files\\"
        for begin_first in (True, False):
            with self.subTest(begin_first=begin_first):
                setup = e2e.build_installer(self.wine, [("Long.exe", b"main")], "Long",
                                            begin_first=begin_first)
                before = e2e.snapshot(self.wine)
                name = ("B" if begin_first else "A") * (260 - len(stem) - len("\\Uninstall.exe"))
                self.assertEqual(e2e.run_installer(self.wine, setup, stem + name),
                                 e2e.INSTALL_STOPPED)
                e2e.assert_as_before(self, before, e2e.snapshot(self.wine))

    def test_an_install_stopped_half_way_removes_what_it_had_put_in_place(self):
        # A file whose path is over 259 bytes comes after a file in a
        # subfolder: the files go again, and the folders this install made,
        # whether the first SetOutPath came before ${UninstallerBegin} or
        # after it; a folder that was there stays.
        self.wine.write_file("C:\\Games\\other.txt", b"not the installer's")
        for number, begin_first in enumerate((True, False)):
            with self.subTest(begin_first=begin_first):
                folder = "C:\\Games\\Vendor %d\\Demo" % number
                deep = "data\\" + "x" * (259 - len(folder + "\\data\\")) + "y.dat"
                files = [("Stopped.exe", b"main"), ("data\\maps\\north.map", b"1"), (deep, b"2")]
                setup = e2e.build_installer(self.wine, files, "Stopped", begin_first=begin_first)
                before = e2e.snapshot(self.wine)
                self.assertEqual(e2e.run_installer(self.wine, setup, folder), e2e.INSTALL_STOPPED)
                e2e.assert_as_before(self, before, e2e.snapshot(self.wine))
                self.assertEqual(self.wine.listing("C:\\Games"), ["other.txt"])

    def test_a_shortcut_and_files_made_before_a_refused_one_go_again(self):
        folder = "C:\\Program Files\\Demo Stopped"
        too_long = "z" * (260 - len(folder + "\\"))
        setup = e2e.build_installer(
            self.wine, [("Shortcut.exe", b"main"), ("data\\a.txt", b"1")], "Shortcut",
            after=['SetOutPath "$INSTDIR"',
                   '${UninstallerShortcut} "$DESKTOP\\Demo Stopped.lnk" "$INSTDIR\\Shortcut.exe"',
                   '${UninstallerLogPath} "$INSTDIR\\%s"' % too_long])
        before = e2e.snapshot(self.wine)
        self.assertEqual(e2e.run_installer(self.wine, setup, folder), e2e.INSTALL_STOPPED)
        e2e.assert_as_before(self, before, e2e.snapshot(self.wine))

    def test_a_wildcard_made_at_run_time_stops_the_install_and_deletes_no_match(self):
        # The script makes the path at run time, where the compile cannot see
        # it: the install stops there, and the file the pattern matches
        # stays, as the refused path never reaches the log.
        self.wine.write_file("C:\\Kept\\keep.txt", b"not the installer's")
        for number, character in enumerate(("*", "?", "|", '"')):
            with self.subTest(character=character):
                folder = "C:\\Program Files\\Demo Pattern %d" % number
                setup = e2e.build_installer(
                    self.wine, [("Pattern.exe", b"main"), ("keep.txt", b"1")], "Pattern",
                    after=["StrCpy $0 '%s'" % character,
                           '${UninstallerLogPath} "C:\\Kept\\kee$0.txt"'])
                before = e2e.snapshot(self.wine)
                self.assertEqual(e2e.run_installer(self.wine, setup, folder),
                                 e2e.INSTALL_STOPPED)
                e2e.assert_as_before(self, before, e2e.snapshot(self.wine))
                self.assertEqual(self.wine.read_file("C:\\Kept\\keep.txt"),
                                 b"not the installer's")

    def test_a_folder_the_uninstaller_reads_as_another_stops_the_install(self):
        # NSIS keeps $OUTDIR as written while Windows makes the folder under
        # another name (the dot dropped, the .. followed): the log would name
        # the file, but no folder the uninstaller removes. The folders
        # SetOutPath made for it go again too.
        for number, subfolder in enumerate(("data.", "sub\\..\\x")):
            with self.subTest(subfolder=subfolder):
                folder = "C:\\Program Files\\Demo Named %d" % number
                setup = e2e.build_installer(
                    self.wine, [("Named.exe", b"main"), (subfolder + "\\a.txt", b"1")], "Named")
                before = e2e.snapshot(self.wine)
                self.assertEqual(e2e.run_installer(self.wine, setup, folder), e2e.INSTALL_STOPPED)
                e2e.assert_as_before(self, before, e2e.snapshot(self.wine))

    def test_the_compile_stops_at_a_wildcard_or_a_define_after_the_include(self):
        # Each script must fail to compile, with makensis saying why.
        cases = [
            # what, after the include, in the section, makensis's message
            ("a wildcard source", [], ['${UninstallerFile} "payload\\*.txt"'],
             "UninstallerFile takes the path of one file, never a wildcard (* or ?): "
             "payload\\*.txt"),
            ("a wildcard path", [], ['${UninstallerLogPath} "$DESKTOP\\*.lnk"'],
             "UninstallerLogPath takes the path of one file, never a wildcard (* or ?): "
             "$DESKTOP\\*.lnk"),
            ("a wildcard shortcut", [],
             ['${UninstallerShortcut} "$DESKTOP\\Demo?.lnk" "$INSTDIR\\Late.exe"'],
             "UninstallerShortcut takes the path of one file, never a wildcard (* or ?): "
             "$DESKTOP\\Demo?.lnk"),
        ] + [("%s after the include" % name, ['!define %s "%s"' % (name, value)], [],
              "%s is defined after the include of uninstaller.nsh: define it before" % name)
             for name, value in (("UNINSTALLER_SIGN", "false %1 %2"),
                                 ("UNINSTALLER_CODEPAGE", "932"),
                                 ("UNINSTALLER_DESCRIPTION", "Late"),
                                 ("UNINSTALLER_CONFIGURE_OPTIONS", "--no-settings-key"),
                                 ("UNINSTALLER_PUBLISHER", "Quevarin"))]
        for what, settings, after, message in cases:
            with self.subTest(what):
                with self.assertRaises(winetest.WineError) as refused:
                    e2e.build_installer(self.wine, [("Late.exe", b"main"), ("a.txt", b"1")],
                                        "Late", settings=settings, after=after)
                self.assertIn("!error: " + message, str(refused.exception))

    def test_the_configured_exe_is_signed_through_uninstaller_sign(self):
        work = tempfile.mkdtemp(prefix="sign-", dir=self.wine.artifacts)
        key, cert = os.path.join(work, "signer.key"), os.path.join(work, "signer.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=Throwaway installer signer",
                        "-addext", "extendedKeyUsage=codeSigning",
                        "-keyout", key, "-out", cert], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)
        # sign.sh by the path the include gives, and the signed exe kept
        # for install-log check beside the installer.
        kept = os.path.join(work, "for check")
        folder = "C:\\Program Files\\Demo Signed"
        setup = e2e.build_installer(self.wine, [("Signed.exe", b"main")], "Signed", defines=[
            """UNINSTALLER_SIGN '"${UNINSTALLER_SIGN_SH}" --cert %s --key %s %%1 %%2'""" % (
                cert, key), 'UNINSTALLER_KEEP_FOR_CHECK "%s"' % kept])
        self.assertEqual(e2e.run_installer(self.wine, setup, folder), 0)
        installed = self.wine.host_path(folder + "\\Uninstall.exe")
        with open(installed, "rb") as f, open(os.path.join(kept, "Uninstall.exe"), "rb") as k:
            self.assertEqual(f.read(), k.read())
        verified = subprocess.run(["osslsigncode", "verify", "-in", installed, "-CAfile", cert],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        self.assertEqual(verified.returncode, 0, verified.stdout.decode(errors="replace"))
        self.assertIn(b"Throwaway installer signer", verified.stdout)
        demo = e2e.installed(self.wine, folder, ["Signed.exe"])
        checked = subprocess.run([installlog.tool(), "check", self.wine.host_path(demo.log_path),
                                  "--install-folder", folder, "--uninstaller",
                                  os.path.join(kept, "Uninstall.exe"), "--strict"],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        self.assertEqual(checked.returncode, 0, checked.stdout.decode(errors="replace"))
        e2e.assert_quiet_uninstall(self, "Signed", demo)

    def test_the_include_refuses_the_root_of_a_drive(self):
        # NSIS itself passes over a drive root given with /D= unless allowed.
        setup = e2e.build_installer(self.wine, [("Root.exe", b"main")], "Root",
                                    settings=["AllowRootDirInstall true"])
        self.assertEqual(e2e.run_installer(self.wine, setup, "C:\\"), e2e.INSTALL_STOPPED)
        for name in ("Root.exe", "INSTALL.LOG", "Uninstall.exe"):
            self.assertFalse(self.wine.exists("C:\\" + name), name)
        self.assertEqual(e2e.entry_values(self.wine, "Root"), {})

    def test_a_folder_outside_program_files_lets_only_administrators_change_it(self):
        # Wine keeps no owner of its own for a file: it reports the user
        # whose Unix account runs it, whatever SetNamedSecurityInfoW was
        # told. So the calls show what Windows would be told. The trace
        # prints the UTF-16 strings as their ASCII letters.
        files = [("Protected.exe", b"main"), ("data\\level.dat", b"1")]
        cases = [
            # folder, what is there before (None: nothing), defines, protected
            ("C:\\Apps\\Demo", None, [], True),
            ("C:\\Apps\\Empty", [], [], True),
            ("C:\\Apps\\Upgraded", "an earlier install", [], True),
            ("C:\\Apps\\Open", None, ["UNINSTALLER_KEEP_FOLDER_ACCESS"], False),
            ("C:\\Apps\\Shared", ["someone else's.txt"], ["UNINSTALLER_KEEP_FOLDER_ACCESS"],
             False),
            ("C:\\Program Files\\Demo Protected", None, [], False),
        ]
        functions = ["advapi32.ConvertStringSecurityDescriptorToSecurityDescriptorW",
                     "advapi32.SetNamedSecurityInfoW"]
        for folder, present, defines, protected in cases:
            with self.subTest(folder):
                setup = e2e.build_installer(self.wine, files, "Protected", defines=defines)
                if present == "an earlier install":
                    self.assertEqual(e2e.run_installer(self.wine, setup, folder), 0)
                elif present is not None:
                    os.makedirs(self.wine.host_path(folder))
                    for name in present:
                        self.wine.write_file(folder + "\\" + name, b"x")
                run = self.wine.run(e2e._installer_line(self.wine, setup, folder, True),
                                    application=setup, relay=functions,
                                    timeout=e2e.INSTALL_TIMEOUT, label="setup-protected")
                self.assertEqual(run.exit_code, 0)
                calls = run.calls("SetNamedSecurityInfoW", from_image=False)
                if not protected:
                    self.assertEqual(calls, [])
                else:
                    # The folder: owner Administrators, then its own access
                    # list; then every file and folder the install wrote in
                    # it: owner Administrators, then only what the folder
                    # passes on. SE_FILE_OBJECT; OWNER_, DACL_ with
                    # PROTECTED_ or UNPROTECTED_SECURITY_INFORMATION.
                    written = ["Protected.exe", "data", "data\\level.dat", "Uninstall.exe",
                               "INSTALL.LOG"]
                    descriptors = run.calls("ConvertStringSecurityDescriptorToSecurityDescriptorW",
                                            from_image=False)
                    self.assertEqual([c.args[0].text for c in descriptors], [
                        b"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)",
                        b"O:BAD:"])
                    expected = [(folder, 1), (folder, 0x80000004)]
                    for name in written:
                        expected += [(folder + "\\" + name, 1),
                                     (folder + "\\" + name, 0x20000004)]
                    self.assertEqual([(c.args[0].text, c.args[1].value, c.args[2].value,
                                       c.retval) for c in calls],
                                     [(path.encode(), 1, flags, 0) for path, flags in expected])
                demo = e2e.installed(self.wine, folder, [f for f, _ in files])
                # What was there before the install is the user's: it stays,
                # and the code is 0 all the same.
                e2e.assert_quiet_uninstall(self, "Protected", demo,
                                           folder_gone=not (isinstance(present, list) and present))

    def test_the_settings_tree_leftovers_code_and_product_version_reach_the_exe(self):
        folder = "C:\\Program Files\\Demo Field"
        settings = "Software\\Lumenhaus\\Field"
        setup = e2e.build_installer(self.wine, [("Field.exe", b"main"), ("data\\a.dat", b"1")],
                                    "Field", defines=[
                                        'UNINSTALLER_SETTINGS_KEY_PATH "%s"' % settings,
                                        "UNINSTALLER_SETTINGS_TREE",
                                        "UNINSTALLER_EXIT_CODE_LEFTOVERS",
                                        'UNINSTALLER_PRODUCT_VERSION "2.10.0.7"'])
        self.assertEqual(e2e.run_installer(self.wine, setup, folder), 0)
        shown = installlog.run("configure", "--show",
                               self.wine.host_path(folder + "\\Uninstall.exe"))
        self.assertEqual(shown.returncode, 0, shown.stderr)
        for line in (b" --settings-tree --exit-code-leftovers\n",
                     b"  settings key: HKEY_CURRENT_USER\\" + settings.encode() +
                     b", with its subkeys\n",
                     b"  ProductVersion: 2.10.0.7\n"):
            self.assertIn(line, shown.stdout)
        # The include made the key; the program keeps its settings below it.
        self.wine.reg("add", "HKCU\\" + settings + "\\Recent", "/v", "1", "/d", "a.dat", "/f")
        self.wine.write_file(folder + "\\data\\mine.txt", b"the user's")
        demo = e2e.installed(self.wine, folder, ["Field.exe", "data\\a.dat"])
        e2e.assert_quiet_uninstall(self, "Field", demo, exit_code=e2e.EXIT_LEFTOVERS)
        self.assertNotEqual(self.wine.reg("query", "HKCU\\" + settings, check=False).returncode, 0)
        self.assertEqual(self.wine.listing(folder), ["data", "data\\mine.txt"])

    def test_a_folder_outside_program_files_that_holds_other_files_stops_the_install(self):
        setup = e2e.build_installer(self.wine, [("Holder.exe", b"main")], "Holder")
        cases = [
            # folder, what it holds
            ("C:\\Apps\\Holder", ["someone else's.txt"]),
            ("C:\\Apps\\Holder sub", ["data\\level.dat"]),
        ]
        for folder, present in cases:
            with self.subTest(folder):
                for name in present:
                    self.wine.write_file(folder + "\\" + name, b"x")
                before = e2e.snapshot(self.wine)
                message = e2e.stop_message(self, setup, folder)
                self.assertIn(folder + " already holds other files, and lies outside ", message)
                e2e.assert_as_before(self, before, e2e.snapshot(self.wine))

    def test_the_include_s_message_is_in_the_installer_s_language(self):
        for language, text in expected.INCLUDE_FOLDER_NOT_EMPTY.items():
            with self.subTest(language):
                setup = e2e.build_installer(self.wine, [("Holder.exe", b"main")], "Holder",
                                            languages=[language])
                folder = "C:\\Apps\\Holder " + language
                self.wine.write_file(folder + "\\someone else's.txt", b"x")
                self.assertEqual(e2e.stop_message(self, setup, folder, "setup-" + language),
                                 text.format(folder=folder,
                                             program_files="C:\\Program Files (x86)"))

    def test_a_settings_key_given_with_its_hkcu_prefix_is_the_one_the_uninstall_removes(self):
        for number, given in enumerate(("HKCU\\Software\\Acme", "HKEY_CURRENT_USER\\Software\\Acme")):
            with self.subTest(given):
                name = "Prefixed%d" % number
                folder = "C:\\Program Files\\" + name
                setup = e2e.build_installer(self.wine, [(name + ".exe", b"main")], name,
                                            defines=['UNINSTALLER_SETTINGS_KEY "%s"' % given])
                before = e2e.snapshot(self.wine)
                self.assertEqual(e2e.run_installer(self.wine, setup, folder), 0)
                keys = {item[1] for item in e2e.reg_tree(self.wine, "HKCU", "Software", "64")}
                self.assertIn("HKCU\\Software\\Acme\\" + name, keys)
                self.assertEqual([k for k in keys if k.startswith("HKCU\\Software\\HK")], [])
                demo = e2e.installed(self.wine, folder, [name + ".exe"])
                e2e.assert_quiet_uninstall(self, name, demo, before,
                                           kept_keys=("HKCU\\Software\\Acme",))

    def test_log_and_keys_made_by_install_log_make_uninstall_cleanly(self):
        folder = "C:\\Program Files\\Demo Made"
        staging = os.path.join(self.wine.artifacts, "staging")
        names = ("Made.exe", "Caf\u00e9.txt", "readme.txt")
        for name in names:
            os.makedirs(staging, exist_ok=True)
            with open(os.path.join(staging, name), "wb") as f:
                f.write(name.encode())
        log = os.path.join(self.wine.artifacts, "made.log")
        reg = os.path.join(self.wine.artifacts, "made.reg")
        done = installlog.run("make", "--install-folder", folder, "--main", "Made.exe", staging,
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
        values = e2e.entry_values(self.wine, "Made")
        self.assertEqual(values["InstallLocation"], folder.encode("utf-16-le") + b"\0\0")
        self.assertEqual(values["VersionMinor"], b"\x02\0\0\0")

        demo = e2e.installed(self.wine, folder, names)
        result = demo.run(b"/S", label="uninstall-made")
        self.assertEqual((result.exit_code, result.boxes), (0, []))
        self.assertEqual(e2e.wait_removed(self.wine, demo), [])
        e2e.assert_as_before(self, before, e2e.snapshot(self.wine),
                             kept_keys=(VENDOR, PRODUCT))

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
