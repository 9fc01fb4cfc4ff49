"""Runs install-log, the installer authors' tool, from the Wine tests: the
Linux build (build/tools/install-log, or UNINSTALLER_INSTALL_LOG) on files
of a prefix, and reads the verdicts of check --tsv."""

import os
import subprocess

import winetest


def tool():
    path = os.environ.get("UNINSTALLER_INSTALL_LOG",
                          os.path.join(winetest.SOURCE_DIR, "build", "tools", "install-log"))
    if not os.path.isfile(path):
        raise winetest.WineError("missing %s (scripts/build.sh builds it)" % path)
    return path


def windows_tool():
    """The Windows console build, in the product's Windows tree."""
    return os.environ.get("UNINSTALLER_INSTALL_LOG_EXE", os.path.join(
        winetest.SOURCE_DIR, "build", "windows-i686", "tools", "install-log.exe"))


def run(*arguments):
    return subprocess.run([tool()] + list(arguments), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120)


class Verdicts:
    """What check predicts: lines as (number, fate, effect, bytes), findings
    as (severity, line, text), the keys as (root, path bytes, removed), the
    leftover warning, whether Uninstall.exe and the folder go, the files of
    the files folder that go (paths below it, backslashes), the emptied
    folders the exe removes (the same), the error box, and the exe's exit
    code (uninstaller_exit; exit_code is the tool's own)."""

    def __init__(self, done):
        self.exit_code = done.returncode
        self.output = done.stdout
        self.lines, self.findings, self.keys, self.gone, self.emptied = [], [], [], [], []
        self.uninstaller_exit = None
        self.leftover = None
        self.uninstaller_removed = None
        self.folder_removed = None
        self.error_box = None
        for record in done.stdout.decode("utf-8").splitlines():
            fields = record.split("\t")
            if fields[0] == "line":
                self.lines.append((int(fields[1]), fields[2], fields[3],
                                   bytes.fromhex(fields[4])))
            elif fields[0] in ("error", "warning", "note"):
                self.findings.append((fields[0], int(fields[1]), fields[2]))
            elif fields[0] == "key":
                self.keys.append((fields[2], bytes.fromhex(fields[3]), fields[1] == "removed"))
            elif fields[0] == "leftover":
                self.leftover = fields[1] == "yes"
            elif fields[0] == "uninstaller":
                self.uninstaller_removed = fields[1] == "removed"
            elif fields[0] == "folder":
                self.folder_removed = fields[1] == "removed"
            elif fields[0] == "gone":
                self.gone.append(bytes.fromhex(fields[1]).decode("utf-8"))
            elif fields[0] == "emptied":
                self.emptied.append(bytes.fromhex(fields[1]).decode("utf-8"))
            elif fields[0] == "exit":
                self.uninstaller_exit = int(fields[1])
            elif fields[0] == "result":
                self.error_box = fields[1] == "error-box"
        if self.error_box is None:
            raise winetest.WineError("install-log check gave no result (%d): %s" % (
                done.returncode, done.stderr.decode(errors="replace")))

    def removed(self):
        """The bytes of the lines whose files check says go."""
        return {line for _, _, effect, line in self.lines if effect == "removes"}

    def warnings(self):
        return [text for severity, _, text in self.findings if severity == "warning"]

    def strict_passes(self):
        """Whether check --strict would end with 0: no error box, no leftover
        warning, no finding but notes (those left out are counted only past
        the 50th of a kind given)."""
        return not self.error_box and not self.leftover and all(
            severity == "note" for severity, _, _ in self.findings)


def check(session, log_path, install_folder, files=True, strict=False, uninstaller=None):
    """install-log check on a log inside the prefix, for the prefix's code
    pages; files: give it the install folder's entries (--files), or
    another folder's, given by its Windows path;
    uninstaller: the exe that will run (in the prefix), whose configuration
    check then reads (the emptied folders it removes). install_folder:
    text, or bytes in the ANSI code page."""
    if isinstance(install_folder, bytes):
        install_folder = install_folder.decode(session.codepage)
    arguments = ["check", session.host_path(log_path), "--tsv", "--install-folder",
                 install_folder, "--codepage", session.codepage[2:],
                 "--oem-codepage", str(session.oem_codepage)]
    if files is True:
        arguments += ["--files", session.host_path(install_folder)]
    elif files:
        arguments += ["--files", session.host_path(files)]
    if strict:
        arguments.append("--strict")
    if uninstaller is not None:
        arguments += ["--uninstaller", session.host_path(uninstaller)]
    return Verdicts(run(*arguments))


def assert_refuses_configuration(test, session, demo, reason):
    """That install-log reads demo's exe as the exe does, one whose
    configuration it refuses: configure --show ends with 1, giving reason,
    and check foretells the error box and exit code 1603."""
    shown = run("configure", "--show", session.host_path(demo.uninstaller))
    test.assertEqual(shown.returncode, 1)
    test.assertIn(reason, shown.stderr)
    verdicts = check(session, demo.log_path, demo.folder, uninstaller=demo.uninstaller)
    test.assertTrue(verdicts.error_box)
    test.assertEqual(verdicts.uninstaller_exit, 1603)
