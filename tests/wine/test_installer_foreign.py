#!/usr/bin/env python3
"""The NSIS include never adopts, replaces, runs or orphans what is not this
program's. An INSTALL.LOG found in the install folder is adopted only from
this program's earlier install (its uninstall entry names the folder, our
Uninstall.exe lies beside the log, whose first line names the program), and
of its lines only those below the install folder or directly in a shortcut
folder are carried; a planted log, or another vendor's Uninstall.exe, stops
the install before it writes anything. ${UninstallerRemovePrevious} runs
only our uninstaller, in the folder its entry names, beside its log, once
the new version is in place; an earlier version it cannot remove stays
whole, told in a message of its own. In every case the other program's
files, uninstaller and entry stay as they were, and the stopped installer
ends with exit code 2."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import installer_e2e as e2e  # noqa: E402
import programs  # noqa: E402
from test_configured import configure_on_linux  # noqa: E402
from test_configured_copies_fr import configuration, with_two_copies  # noqa: E402

# Another program's and the system's files, which a planted log names: the
# System32 line reaches SysWOW64 for a 32-bit uninstaller, so both hold one.
VICTIMS = {
    "C:\\windows\\system32\\victim-sys.dll": b"system",
    "C:\\windows\\syswow64\\victim-sys.dll": b"system, 32-bit",
    "C:\\windows\\victim.ini": b"[victim]",
    "C:\\users\\Public\\Documents\\OtherApp\\ledger.db": b"another program's ledger",
}
PLANTED_LINES = ("C:\\windows\\system32\\victim-sys.dll", "C:\\windows\\victim.ini",
                 "C:\\users\\Public\\Documents\\OtherApp\\ledger.db")
OTHER_FOLDER = "C:\\OtherVendor"
OTHER_UNINSTALLER = OTHER_FOLDER + "\\Uninstall.exe"
ALL_USERS_DESKTOP = "C:\\users\\Public\\Desktop"
START_MENU = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"


def other_vendor_uninstaller(session):
    """Another vendor's uninstaller, named Uninstall.exe, whose version
    resource says so (its internal and original file names are ours, its
    string table is not): run, with or without /S, it deletes the ledger
    and leaves ran.txt beside itself. Built with makensis; its bytes."""
    work = os.path.join(session.artifacts, "other-vendor")
    os.makedirs(work, exist_ok=True)
    script = os.path.join(work, "other.nsi")
    with open(script, "w", newline="\r\n") as f:
        f.write("\n".join([
            "Unicode true", 'Name "OtherApp"', 'OutFile "${OUTFILE}"',
            "RequestExecutionLevel admin", "SilentInstall silent",
            'VIProductVersion "3.1.0.0"',
            'VIAddVersionKey /LANG=1033 "InternalName" "Uninstall"',
            'VIAddVersionKey /LANG=1033 "OriginalFilename" "Uninstall.exe"',
            'VIAddVersionKey /LANG=1033 "FileDescription" "OtherApp uninstaller"',
            'VIAddVersionKey /LANG=1033 "ProductName" "OtherApp"',
            'VIAddVersionKey /LANG=1033 "CompanyName" "OtherVendor"',
            'VIAddVersionKey /LANG=1033 "FileVersion" "3.1"',
            "Section", '  Delete "%s"' % PLANTED_LINES[2],
            '  FileOpen $0 "$EXEDIR\\ran.txt" w', "  FileClose $0", "SectionEnd", ""]))
    with open(e2e.makensis(script, os.path.join(work, "Uninstall.exe"), session), "rb") as f:
        return f.read()


def register_entry(session, key, uninstall_string, location=None, expandable=False):
    """The uninstall entry key (32-bit view), made anew: DisplayName,
    UninstallString (REG_EXPAND_SZ when expandable, none when None) and,
    when given, InstallLocation."""
    session.reg("delete", "HKLM\\%s\\%s" % (e2e.UNINSTALL_KEY, key), "/f", "/reg:32", check=False)
    quote = lambda text: text.replace("\\", "\\\\").replace('"', '\\"')
    lines = ["[%s\\%s]" % (programs.UNINSTALL_32, key), '"DisplayName"="%s"' % key]
    if expandable:
        data = (uninstall_string + "\0").encode("utf-16-le")
        lines.append('"UninstallString"=hex(2):' + ",".join("%02x" % b for b in data))
    elif uninstall_string is not None:
        lines.append('"UninstallString"="%s"' % quote(uninstall_string))
    if location is not None:
        lines.append('"InstallLocation"="%s"' % quote(location))
    programs.import_reg(session, lines)


class ForeignTestCase(winetest.WineTestCase):
    @classmethod
    def setUpClass(cls):
        session = winetest.SESSION
        for path, content in VICTIMS.items():
            session.write_file(path, content)
        cls.other_exe = other_vendor_uninstaller(session)
        with open(session.exe, "rb") as f:
            cls.our_exe = f.read()

    def install_other_program(self, key):
        """Another vendor's program in C:\\OtherVendor: its files, its
        INSTALL.LOG (in our format, naming its files), its Uninstall.exe
        and its uninstall entry under key."""
        self.wine.write_file(OTHER_FOLDER + "\\OtherApp.exe", b"other program")
        self.wine.write_file(OTHER_FOLDER + "\\INSTALL.LOG", e2e.log_of(
            self.wine, [OTHER_FOLDER + "\\OtherApp.exe", PLANTED_LINES[2]]))
        self.wine.write_file(OTHER_UNINSTALLER, self.other_exe)
        register_entry(self.wine, key, '"%s"' % OTHER_UNINSTALLER, OTHER_FOLDER)

    def assertStopped(self, setup, folder, *fragments):
        """The install into folder stops before it writes anything, with a
        message that holds the fragments; the prefix stays as it was."""
        before = e2e.snapshot(self.wine)
        message = e2e.stop_message(self, setup, folder)
        for fragment in fragments:
            self.assertIn(fragment, message)
        e2e.assert_as_before(self, before, e2e.snapshot(self.wine))
        self.assertFalse(self.wine.exists(OTHER_FOLDER + "\\ran.txt"))


class PlantedLogs(ForeignTestCase):
    def test_a_log_or_uninstaller_that_is_not_our_earlier_install_stops_the_install(self):
        setup = e2e.build_installer(self.wine, [("Demo.exe", b"new"), ("readme.txt", b"r")],
                                    "Demo", defines=['UNINSTALLER_KEY_NAME "Planted"'])
        planted = lambda folder, main="Demo.exe": e2e.log_of(
            self.wine, [folder + "\\" + main] + list(PLANTED_LINES))
        entry = lambda folder: register_entry(self.wine, "Planted",
                                              '"%s\\Uninstall.exe"' % folder, folder)
        cases = [
            # what the folder holds besides, and what the message says
            ("the log alone", lambda f: None, "no Uninstall.exe lies beside it"),
            ("our Uninstall.exe, no entry",
             lambda f: self.wine.write_file(f + "\\Uninstall.exe", self.our_exe),
             "the uninstall entry Planted does not name this folder"),
            ("our Uninstall.exe, the entry naming another folder",
             lambda f: (self.wine.write_file(f + "\\Uninstall.exe", self.our_exe),
                        entry("C:\\Program Files\\Planted")),
             "the uninstall entry Planted does not name this folder"),
            ("the entry and our Uninstall.exe, the log of another program",
             lambda f: (self.wine.write_file(f + "\\Uninstall.exe", self.our_exe), entry(f),
                        self.wine.write_file(f + "\\INSTALL.LOG", planted(f, "OtherApp.exe"))),
             "it is the log of OtherApp"),
            ("the entry and another vendor's Uninstall.exe",
             lambda f: (self.wine.write_file(f + "\\Uninstall.exe", self.other_exe), entry(f)),
             "holds an Uninstall.exe that is not this uninstaller"),
        ]
        for number, (what, prepare, reason) in enumerate(cases):
            with self.subTest(what):
                folder = "C:\\Target %d" % number
                self.wine.reg("delete", "HKLM\\%s\\Planted" % e2e.UNINSTALL_KEY, "/f", "/reg:32",
                              check=False)
                self.wine.write_file(folder + "\\INSTALL.LOG", planted(folder))
                prepare(folder)
                self.assertStopped(setup, folder, folder, reason, "Choose another folder.")
        # Ours, but with a second copy of its configuration: the exe would
        # refuse to run, so it is not ours either.
        base = configure_on_linux(self.wine, ["--language", "en"], "Uninstall-base.exe")
        copy = configuration(configure_on_linux(self.wine, ["--exit-codes"], "Uninstall-copy.exe"))
        two_copies = with_two_copies(base, copy, copy)
        for what, exe in (("another vendor's Uninstall.exe alone", self.other_exe),
                          ("ours with two copies of its configuration", two_copies)):
            with self.subTest(what):
                folder = "C:\\Target uninstaller %d" % len(exe)
                self.wine.write_file(folder + "\\Uninstall.exe", exe)
                self.assertStopped(setup, folder, folder + " holds an Uninstall.exe that is not "
                                   "this uninstaller")

    def test_an_earlier_install_s_log_carries_only_what_that_install_put_in_place(self):
        folder = "C:\\Apps\\Carried"
        shortcut = ['SetOutPath "$INSTDIR"', "SetShellVarContext all",
                    '${UninstallerShortcut} "$DESKTOP\\Carried.lnk" "$INSTDIR\\Demo.exe"']
        version = lambda number: ['UNINSTALLER_KEY_NAME "Carried"',
                                  'UNINSTALLER_VERSION "%s"' % number]
        old = e2e.build_installer(self.wine, [("Demo.exe", b"1.0"), ("data\\old.dat", b"o")],
                                  "Demo", defines=version("1.0"), after=shortcut)
        new = e2e.build_installer(self.wine, [("Demo.exe", b"1.1"), ("readme.txt", b"r")],
                                  "Demo", defines=version("1.1"), after=shortcut)
        # A sibling whose name begins with the install folder's, and a file
        # directly in the Start-menu folder that is no shortcut of ours.
        self.wine.write_file("C:\\Apps\\Carried2\\f.txt", b"another program's")
        self.wine.write_file(START_MENU + "\\notes.txt", b"another program's")
        before = e2e.snapshot(self.wine)
        self.assertEqual(e2e.run_installer(self.wine, old, folder, "setup-1.0"), 0)
        link = ALL_USERS_DESKTOP + "\\Carried.lnk"
        # Lines that the earlier log holds besides its own, as a log that
        # somebody could change before it was protected would.
        kept = [folder + "\\data\\kept.dat", ALL_USERS_DESKTOP + "\\Carried old.lnk"]
        for path in kept:
            self.wine.write_file(path, b"the earlier version's")
        left_out = list(PLANTED_LINES) + [
            "C:\\Apps\\Carried2\\f.txt", folder + "\\..\\Carried2\\f.txt",
            folder + "\\data.\\x.txt", ALL_USERS_DESKTOP + "\\OtherApp\\other.lnk",
            "relative.txt", folder + "\\Uninstall.exe", START_MENU + "\\notes.txt"]
        log = self.wine.read_file(folder + "\\INSTALL.LOG")
        self.wine.write_file(folder + "\\INSTALL.LOG", log + e2e.log_of(
            self.wine, left_out[:2] + kept[:1] + left_out[2:] + kept[1:]))

        self.assertEqual(e2e.run_installer(self.wine, new, folder, "setup-1.1"), 0)
        demo = e2e.installed(self.wine, folder, ["Demo.exe", "readme.txt"])
        self.assertEqual(demo.log, e2e.log_of(self.wine, list(demo.files) + [
            link, folder + "\\data\\old.dat"] + kept))
        e2e.assert_quiet_uninstall(self, "Carried", demo, before)


class EntryOfTheKeyName(ForeignTestCase):
    def test_an_entry_of_the_key_name_that_names_no_install_of_ours_here_stays(self):
        files = [("Demo.exe", b"2.0")]
        fresh = e2e.build_installer(self.wine, files, "Demo",
                                    defines=['UNINSTALLER_KEY_NAME "Shared"'])
        previous = e2e.build_installer(self.wine, files, "Demo",
                                       defines=['UNINSTALLER_KEY_NAME "Shared"'],
                                       before=["${UninstallerRemovePrevious}"])
        expanded = "%SystemDrive%\\OtherVendor\\Uninstall.exe"
        taken = "belongs to another program, or to this program installed in another folder"
        unreadable = "names no uninstaller that this installer can read"
        cases = [
            # what the entry Shared is, the installer, what the message says
            ("another vendor's", lambda: self.install_other_program("Shared"), fresh, taken),
            ("another vendor's, REG_EXPAND_SZ",
             lambda: register_entry(self.wine, "Shared", expanded, expandable=True), fresh, taken),
            ("another vendor's, REG_EXPAND_SZ, the earlier version removed first",
             lambda: register_entry(self.wine, "Shared", expanded, expandable=True), previous,
             unreadable),
            ("no UninstallString", lambda: register_entry(self.wine, "Shared", None), fresh, taken),
            ("no UninstallString, the earlier version removed first",
             lambda: register_entry(self.wine, "Shared", None), previous, unreadable),
            ("this program, installed in another folder",
             lambda: self.assertEqual(e2e.run_installer(self.wine, fresh, "C:\\Apps\\First"), 0),
             fresh, taken),
        ]
        for number, (what, prepare, setup, reason) in enumerate(cases):
            with self.subTest(what):
                self.wine.reg("delete", "HKLM\\%s\\Shared" % e2e.UNINSTALL_KEY, "/f", "/reg:32",
                              check=False)
                prepare()
                self.assertStopped(setup, "C:\\Program Files\\Shared %d" % number, reason,
                                   "HKLM\\%s\\Shared" % e2e.UNINSTALL_KEY)
        # The first install is still whole and uninstalls as its entry says.
        demo = e2e.installed(self.wine, "C:\\Apps\\First", ["Demo.exe"])
        e2e.assert_quiet_uninstall(self, "Shared", demo)


class RemovePrevious(ForeignTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        session = winetest.SESSION
        cls.setup = e2e.build_installer(session, [("Demo.exe", b"2.0")], "Demo",
                                        defines=['UNINSTALLER_KEY_NAME "Prev"',
                                                 'UNINSTALLER_VERSION "2.0"'],
                                        before=["${UninstallerRemovePrevious}"])

    def nsis_uninstaller(self, folder):
        """A program installed by an NSIS installer of its own, whose
        uninst.exe (NSIS's, which removes the program) its entry Prev names."""
        work = os.path.join(self.wine.artifacts, "nsis-uninstaller")
        os.makedirs(work, exist_ok=True)
        script = os.path.join(work, "old.nsi")
        entry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Prev"
        with open(script, "w", newline="\r\n") as f:
            f.write("\n".join([
                "Unicode true", 'Name "Demo"', 'OutFile "${OUTFILE}"',
                "RequestExecutionLevel admin", "Section",
                '  SetOutPath "$INSTDIR"', '  FileOpen $0 "$INSTDIR\\Demo.exe" w',
                "  FileClose $0", '  WriteUninstaller "$INSTDIR\\uninst.exe"',
                "  SetRegView 32",
                '  WriteRegStr HKLM "%s" "UninstallString" \'"$INSTDIR\\uninst.exe"\'' % entry,
                '  WriteRegStr HKLM "%s" "InstallLocation" "$INSTDIR"' % entry,
                "SectionEnd", 'Section "Uninstall"', '  Delete "$INSTDIR\\Demo.exe"',
                '  Delete "$INSTDIR\\uninst.exe"', '  RMDir "$INSTDIR"', "  SetRegView 32",
                '  DeleteRegKey HKLM "%s"' % entry, "SectionEnd", ""]))
        built = e2e.makensis(script, os.path.join(work, "old.exe"), self.wine)
        installer = e2e.install_tool(self.wine, built, "old-nsis.exe")
        self.wine.reg("delete", "HKLM\\%s\\Prev" % e2e.UNINSTALL_KEY, "/f", "/reg:32",
                      check=False)
        self.assertEqual(e2e.run_installer(self.wine, installer, folder, "setup-nsis"), 0)
        return folder + "\\uninst.exe"

    def ours_elsewhere(self, folder):
        """Our uninstaller with its log in folder, its entry Prev naming it,
        but its InstallLocation another folder."""
        demo = winetest.install_demo(self.wine, folder=folder)
        register_entry(self.wine, "Prev", '"%s"' % demo.uninstaller, "C:\\Prev Location")
        return demo.uninstaller

    def ours_without_log(self, folder):
        self.wine.write_file(folder + "\\Uninstall.exe", self.our_exe)
        self.wine.write_file(folder + "\\Demo.exe", b"1.0")
        register_entry(self.wine, "Prev", '"%s\\Uninstall.exe"' % folder, folder)
        return folder + "\\Uninstall.exe"

    def test_an_entry_that_names_no_earlier_version_of_ours_is_neither_run_nor_changed(self):
        def another_vendor(folder):
            self.install_other_program("Prev")
            return OTHER_UNINSTALLER
        cases = [
            # what the entry Prev names, how it is made, the reason given
            ("another vendor's Uninstall.exe", another_vendor, "it is not this uninstaller"),
            ("an uninstaller made by NSIS", self.nsis_uninstaller, "it is not this uninstaller"),
            ("ours, outside the folder the entry names", self.ours_elsewhere,
             "it does not lie in the folder the entry names, C:\\Prev Location"),
            ("ours, without its log", self.ours_without_log,
             "no install log (INSTALL.LOG) lies beside it"),
        ]
        for number, (what, prepare, reason) in enumerate(cases):
            with self.subTest(what):
                exe = prepare("C:\\Earlier %d" % number)
                self.assertStopped(self.setup, "C:\\Apps\\New %d" % number,
                                   "The uninstall entry HKLM\\%s\\Prev names %s" % (
                                       e2e.UNINSTALL_KEY, exe), reason,
                                   "neither run nor replaced, and the entry stays as it is")

    def install_earlier(self, previous):
        """Version 1.0 of the entry Prev's program, in previous."""
        old = e2e.build_installer(self.wine, [("Demo.exe", b"1.0"), ("readme.txt", b"1.0")],
                                  "Demo", defines=['UNINSTALLER_KEY_NAME "Prev"'])
        # Another test may have left an entry Prev that names another folder,
        # which a fresh install of that key name refuses to take over.
        self.wine.reg("delete", "HKLM\\%s\\Prev" % e2e.UNINSTALL_KEY, "/f", "/reg:32", check=False)
        self.assertEqual(e2e.run_installer(self.wine, old, previous, "setup-1.0"), 0)

    def test_an_earlier_version_that_cannot_be_removed_stays_whole_and_is_told(self):
        # The earlier version goes only once the new one is in place, so it
        # can no longer stop the install: what keeps it is told instead.
        previous, folder = "C:\\Apps\\Prev Damaged", "C:\\Apps\\Prev Next"
        self.install_earlier(previous)
        before = e2e.files_snapshot(self.wine)
        earlier = {p: v for p, v in before.items() if p.startswith("Apps\\Prev Damaged")}
        # Its log held open by another program: it cannot be read.
        with self.wine.held_open(previous + "\\INSTALL.LOG"):
            exit_code, titles, boxes = e2e.run_installer_interactive(self, self.setup, folder)
        self.assertEqual((exit_code, len(boxes)), (0, 1), titles)
        message = boxes[0].text.decode("utf-8")
        self.assertIn("the earlier version in %s could not be removed whole: its install log "
                      "(%s\\INSTALL.LOG) could not be read whole" % (previous, previous), message)
        after = e2e.files_snapshot(self.wine)
        self.assertEqual({p: v for p, v in after.items() if p.startswith("Apps\\Prev Damaged")},
                         earlier)
        self.assertEqual(e2e.text(e2e.entry_values(self.wine, "Prev")["InstallLocation"]),
                         folder)

    def test_an_earlier_log_whose_first_line_names_no_program_goes_all_the_same(self):
        # The earlier uninstaller refuses such a log whole; the lines of it
        # that the upgrade hands it are its own files alone.
        previous, folder = "C:\\Apps\\Prev Unnamed", "C:\\Apps\\Prev Named"
        self.install_earlier(previous)
        log = self.wine.read_file(previous + "\\INSTALL.LOG")
        self.wine.write_file(previous + "\\INSTALL.LOG", b"no program\r\n" + log)
        self.assertEqual(e2e.run_installer(self.wine, self.setup, folder), 0)
        self.assertFalse(self.wine.exists(previous))
        self.assertEqual(e2e.text(e2e.entry_values(self.wine, "Prev")["InstallLocation"]),
                         folder)

    def test_an_earlier_uninstall_that_leaves_the_user_s_files_lets_the_install_go_on(self):
        previous, folder = "C:\\Apps\\Prev Kept", "C:\\Apps\\Prev Then"
        # Another test's earlier install may have left its entry Prev.
        self.wine.reg("delete", "HKLM\\%s\\Prev" % e2e.UNINSTALL_KEY, "/f", "/reg:32", check=False)
        old = e2e.build_installer(self.wine, [("Demo.exe", b"1.0"), ("data\\a.dat", b"a")],
                                  "Demo", defines=['UNINSTALLER_KEY_NAME "Prev"'])
        # Another test may have left an entry Prev that names another folder,
        # which a fresh install of that key name refuses to take over.
        self.wine.reg("delete", "HKLM\\%s\\Prev" % e2e.UNINSTALL_KEY, "/f", "/reg:32", check=False)
        self.assertEqual(e2e.run_installer(self.wine, old, previous, "setup-1.0"), 0)
        self.wine.write_file(previous + "\\data\\saved.dat", b"the user's")
        self.assertEqual(e2e.run_installer(self.wine, self.setup, folder), 0)
        self.assertEqual(self.wine.listing(previous), ["data", "data\\saved.dat"])
        self.assertEqual(e2e.text(e2e.entry_values(self.wine, "Prev")["InstallLocation"]),
                         folder)


if __name__ == "__main__":
    winetest.main()
