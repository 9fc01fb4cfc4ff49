#!/usr/bin/env python3
"""A codec that two products install with ${UninstallerSharedFile}, and the
folders that ${UninstallerFolder} and the keys on the way to the settings
key that the first product's install made. The installs raise the codec's
SharedDLLs count (not again when a product is installed over itself) and
log what they made, and only what they made; the uninstalls lower the
count, and the last takes the codec, the Start-menu folder, the vendor's
folders under Common Files and the vendor's key."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import installer_e2e as e2e  # noqa: E402
import installlog  # noqa: E402
import programs  # noqa: E402
import scriptcheck  # noqa: E402
from test_configured_shared_and_made import SHARED_DLLS, count  # noqa: E402

MENU = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Lumen"
VENDOR_KEY = "HKCU\\Software\\Lumen"


class SharedInstalls(winetest.WineTestCase):
    def build(self, name, codec_source):
        return e2e.build_installer(
            self.wine, [(name + ".exe", name.encode()), ("readme.txt", b"r")], name,
            defines=['UNINSTALLER_SETTINGS_KEY "Software\\Lumen"'],
            after=["SetShellVarContext all",
                   '${UninstallerFolder} "$SMPROGRAMS\\Lumen"',
                   '${UninstallerShortcut} "$SMPROGRAMS\\Lumen\\%s.lnk" "$INSTDIR\\%s.exe"'
                   % (name, name),
                   '${UninstallerFolder} "$COMMONFILES\\Lumen\\Codec"',
                   'SetOutPath "$COMMONFILES\\Lumen\\Codec"',
                   '${UninstallerSharedFile} "%s"' % codec_source,
                   'SetOutPath "$INSTDIR"'])

    def test_the_last_uninstall_takes_the_codec_and_what_the_first_install_made(self):
        session = self.wine
        source = os.path.join(session.artifacts, "codec.dll")
        with open(source, "wb") as f:
            f.write(b"the codec")
        alpha_setup = self.build("Alpha", source)
        beta_setup = self.build("Beta", source)
        alpha, beta = "C:\\Program Files\\Alpha", "C:\\Program Files\\Beta"
        for setup, folder in ((alpha_setup, alpha), (beta_setup, beta), (alpha_setup, alpha)):
            self.assertEqual(e2e.run_installer(session, setup, folder), 0)

        common = [p for p in ("C:\\Program Files (x86)\\Common Files\\Lumen",
                              "C:\\Program Files\\Common Files\\Lumen") if session.exists(p)]
        self.assertEqual(len(common), 1)
        common = common[0]
        codec = common + "\\Codec\\codec.dll"
        # Alpha installed twice, Beta once: two programs use it.
        self.assertEqual(count(session, codec), 2)
        lines = session.read_file(alpha + "\\INSTALL.LOG").split(b"\r\n")
        made = [line for line in lines if line.endswith(b"\\")]
        self.assertEqual(made, [m.encode() for m in (
            MENU + "\\", common + "\\", common + "\\Codec\\",
            "HKEY_CURRENT_USER\\Software\\Lumen\\")])
        beta_lines = session.read_file(beta + "\\INSTALL.LOG").split(b"\r\n")
        self.assertEqual([line for line in beta_lines if line.endswith(b"\\")], [])
        self.assertIn(codec.encode(), beta_lines)

        # check names each of them as staying for the unconfigured exe, whose
        # DeleteFileA leaves them, and none for the exe the include configured.
        log = alpha + "\\INSTALL.LOG"
        plain = installlog.check(session, log, alpha, files=False)
        self.assertFalse(plain.strict_passes(), plain.output)
        warned = {number for severity, number, _ in plain.findings if severity == "warning"}
        self.assertEqual(warned, {number for number, _, _, line in plain.lines
                                  if line.endswith(b"\\")}, plain.output)
        ours = installlog.check(session, log, alpha, files=False,
                                uninstaller=alpha + "\\Uninstall.exe")
        self.assertTrue(ours.strict_passes(), ours.output)

        result = e2e.installed(session, beta, ["Beta.exe"]).run(b"/S", label="beta")
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(count(session, codec), 1)
        self.assertTrue(session.exists(codec))
        self.assertFalse(session.exists(MENU + "\\Beta.lnk"))
        self.assertEqual(scriptcheck.wait_gone(session, [beta]), [])

        result = e2e.installed(session, alpha, ["Alpha.exe"]).run(b"/S", label="alpha")
        self.assertEqual(result.exit_code, 0)
        self.assertIsNone(count(session, codec))
        for gone in (codec, common, MENU):
            self.assertFalse(session.exists(gone), gone)
        self.assertIsNone(programs.key_state(session, VENDOR_KEY))
        self.assertEqual(scriptcheck.wait_gone(session, [alpha]), [])

    def test_a_stopped_install_leaves_the_count_and_folders_as_they_were(self):
        # A path over 259 bytes stops the install after it counted the codec
        # and made the folders: the count is as before (none, another
        # product's, or none beside another product's uncounted codec), the
        # codec keeps that product's bytes, and no made folder stays.
        session = self.wine
        source = os.path.join(session.artifacts, "codec.dll")
        with open(source, "wb") as f:
            f.write(b"our codec")
        folder = "C:\\Program Files\\Stopped"
        too_long = "z" * (260 - len(folder + "\\"))
        setup = e2e.build_installer(
            session, [("Stopped.exe", b"main")], "Stopped",
            after=["SetShellVarContext all",
                   '${UninstallerFolder} "$SMPROGRAMS\\Lumen"',
                   '${UninstallerFolder} "$COMMONFILES\\Lumen\\Codec"',
                   'SetOutPath "$COMMONFILES\\Lumen\\Codec"',
                   '${UninstallerSharedFile} "%s"' % source,
                   # The same file twice counts once, and is undone once.
                   '${UninstallerSharedFile} "%s"' % source,
                   'SetOutPath "$INSTDIR"',
                   '${UninstallerLogPath} "$INSTDIR\\%s"' % too_long])
        common = ("C:\\Program Files (x86)\\Common Files"
                  if session.exists("C:\\Program Files (x86)") else
                  "C:\\Program Files\\Common Files")
        codec = common + "\\Lumen\\Codec\\codec.dll"

        def clear():
            # Windows has the key from its setup on, which Wine lacks.
            session.reg("add", SHARED_DLLS, "/f")
            session.reg("delete", SHARED_DLLS, "/v", codec, "/f", check=False)
            session.remove_tree(common + "\\Lumen")

        self.addCleanup(clear)
        for other_count, other_codec in ((None, False), (1, True), (None, True)):
            with self.subTest(other_count=other_count, other_codec=other_codec):
                clear()
                if other_codec:
                    session.write_file(codec, b"the other product's codec")
                    # A time Windows can hold (100 ns steps), which comes back with the bytes.
                    when = 1_700_000_000 * 10**9
                    os.utime(session.host_path(codec), ns=(when, when))
                if other_count is not None:
                    session.reg("add", SHARED_DLLS, "/v", codec, "/t", "REG_DWORD", "/d",
                                str(other_count), "/f")
                before = e2e.snapshot(session, whole=True)
                self.assertEqual(e2e.run_installer(session, setup, folder), e2e.INSTALL_STOPPED)
                self.assertEqual(count(session, codec), other_count)
                self.assertFalse(session.exists(MENU))
                if other_codec:
                    self.assertEqual(session.read_file(codec), b"the other product's codec")
                else:
                    self.assertFalse(session.exists(common + "\\Lumen"))
                e2e.assert_as_before(self, before, e2e.snapshot(session, whole=True))


if __name__ == "__main__":
    winetest.main()
