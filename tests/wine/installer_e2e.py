"""Helpers of the installer tests: installers built with makensis from the
NSIS include (the example, or a script written for a test's own files), run
silently in the prefix, and snapshots of the prefix's files and registry
that show what an install and its uninstall left behind."""

import os
import subprocess
import tempfile

import winetest
import installlog
import scriptcheck

INCLUDE = os.path.join(winetest.SOURCE_DIR, "installer", "nsis", "uninstaller.nsh")
EXAMPLE = os.path.join(winetest.SOURCE_DIR, "installer", "example", "example.nsi")
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
VENDOR_KEY = "HKCU\\Software\\Quevarin"
SETTINGS_KEY = "HKCU\\Software\\Quevarin\\Brumalis"
ENTRY_VALUES = ("DisplayName", "UninstallString", "InstallLocation", "DisplayIcon")

CONFIRM_TITLE = b"Confirmez la suppression de fichier"
CLOSING_TITLE = b"Programme supprim\xe9"
LEFTOVER_TITLE = b"Tous les fichiers n'ont pas \xe9t\xe9 supprim\xe9s"

INSTALL_TIMEOUT = 120.0


def makensis(script, outfile, session):
    """Builds an installer; the Uninstall.exe it installs is the one under test."""
    done = subprocess.run(["makensis", "-V2", "-DOUTFILE=" + outfile,
                           "-DUNINSTALLER_EXE=" + session.exe, script],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    if done.returncode != 0:
        raise winetest.WineError("makensis %s failed:\n%s" % (
            script, done.stdout.decode(errors="replace")))
    return outfile


def write_script(folder, files, name, settings=()):
    """An installer script for files, a list of (source path here, folder
    below $INSTDIR or ""), the main file first, with more settings (lines)
    if given. UTF-8 with its mark, which makensis reads as such."""
    lines = ["Unicode true"] + list(settings) + [
             '!include "%s"' % INCLUDE,
             'Name "%s"' % name,
             'InstallDir "$PROGRAMFILES\\%s"' % name,
             'OutFile "${OUTFILE}"',
             "RequestExecutionLevel admin",
             "Section",
             '  SetOutPath "$INSTDIR"',
             "  ${UninstallerBegin}"]
    for source, subfolder in files:
        lines.append('  SetOutPath "$INSTDIR%s"' % ("\\" + subfolder if subfolder else ""))
        lines.append('  ${UninstallerFile} "%s"' % source)
    lines += ["  ${UninstallerEnd}", "SectionEnd", ""]
    script = os.path.join(folder, "setup.nsi")
    with open(script, "w", encoding="utf-8-sig", newline="\r\n") as f:
        f.write("\n".join(lines))
    return script


def build_installer(session, files, name, settings=()):
    """Writes each (relative path, bytes) of files into a payload folder, the
    main file first, and builds an installer for them; returns its path in
    the prefix (C:\\tools\\NAME.exe)."""
    work = tempfile.mkdtemp(prefix="setup-", dir=session.artifacts)
    entries = []
    for relative, content in files:
        source = os.path.join(work, "payload", *relative.split("\\"))
        os.makedirs(os.path.dirname(source), exist_ok=True)
        with open(source, "wb") as f:
            f.write(content)
        entries.append((source, "\\".join(relative.split("\\")[:-1])))
    script = write_script(work, entries, name, settings)
    return install_tool(session, makensis(script, os.path.join(work, "setup.exe"), session),
                        "setup-%d.exe" % len(os.listdir(session.artifacts)))


def install_tool(session, path, name):
    windows = "C:\\tools\\" + name
    with open(path, "rb") as f:
        session.write_file(windows, f.read())
    return windows


def run_installer(session, installer, folder, label="setup"):
    """Runs an installer silently into folder; returns its exit code."""
    line = b'"' + installer.encode() + b'" /S /D=' + folder.encode(session.codepage)
    result = session.run(line, application=installer, timeout=INSTALL_TIMEOUT, label=label)
    return result.exit_code


def installed(session, folder, files):
    """The uninstall-side view of an install: a DemoInstall to run."""
    return winetest.DemoInstall(session, folder, [folder + "\\" + f for f in files],
                                session.read_file(folder + "\\INSTALL.LOG"),
                                folder + "\\INSTALL.LOG", folder + "\\Uninstall.exe")


def wait_removed(session, demo, folder_gone=True):
    """Waits for the removal script: the exe gone, the folder too when it
    was emptied, and the script itself."""
    paths = [demo.uninstaller, scriptcheck.SCRIPT] + ([demo.folder] if folder_gone else [])
    return scriptcheck.wait_gone(session, paths)


# -- snapshots

def files_snapshot(session):
    """Every file and folder of drive_c but the harness's C:\\tools:
    relative path -> None for a folder, (size, modification time) for a file."""
    root = os.path.join(session.prefix, "drive_c")
    found = {}
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        if rel == ".":
            dirs[:] = [d for d in dirs if d != "tools"]
        for name in dirs:
            found[os.path.normpath(os.path.join(rel, name))] = None
        for name in files:
            stat = os.lstat(os.path.join(folder, name))
            found[os.path.normpath(os.path.join(rel, name))] = (stat.st_size, stat.st_mtime_ns)
    return found


def reg_tree(session, root, path, view):
    """Every key and value of a registry tree, as a set of tuples."""
    if not session.exists("C:\\tools\\reg_tree.exe"):
        with open(os.path.join(os.path.dirname(session.launcher), "reg_tree.exe"), "rb") as f:
            session.write_file("C:\\tools\\reg_tree.exe", f.read())
    out = "C:\\tools\\reg_tree.txt"
    done = session.wine(["C:\\tools\\reg_tree.exe", root, path, view, out], check=False,
                        timeout=300)
    if done.returncode != 0:
        return set()     # no such tree
    found = set()
    key = None
    unhex = lambda h: b"" if h == "-" else bytes.fromhex(h)
    for line in session.read_file(out).decode().splitlines():
        fields = line.split(" ")
        if fields[0] == "key":
            key = root + "\\" + unhex(fields[1]).decode("utf-8")
            found.add(("key", key))
        else:
            found.add(("value", key, unhex(fields[1]).decode("utf-8"), int(fields[2]),
                       unhex(fields[3])))
    return found


def registry_snapshot(session, whole=False):
    """HKCU\\Software, and HKLM\\Software whole (both views: the 64-bit view
    holds WOW6432Node) or only the uninstall entries of both views."""
    found = reg_tree(session, "HKCU", "Software", "64")
    if whole:
        return found | reg_tree(session, "HKLM", "Software", "64")
    for view in ("32", "64"):
        for item in reg_tree(session, "HKLM", UNINSTALL_KEY, view):
            found.add(item[:1] + (view + ":" + item[1],) + item[2:])
    return found


def snapshot(session, whole=False):
    return files_snapshot(session), registry_snapshot(session, whole)


def entry_values(session, name, view="32"):
    """The values of the uninstall entry name in a view: name -> bytes."""
    key = "HKLM\\" + UNINSTALL_KEY + "\\" + name
    return {item[2]: item[4] for item in reg_tree(session, "HKLM", UNINSTALL_KEY, view)
            if item[0] == "value" and item[1] == key}


def assert_as_before(test, before, after, kept_files=()):
    """The prefix as it was, but for kept_files (relative to drive_c, still
    there) and the settings key's parents, which the uninstaller never
    deletes: created empty by the install, they stay empty."""
    files_before, registry_before = before
    files_after, registry_after = after
    changed = sorted(p for p in set(files_before) | set(files_after)
                     if files_before.get(p, "missing") != files_after.get(p, "missing")
                     and p not in kept_files)
    test.assertEqual(changed, [])
    for path in kept_files:
        test.assertIn(path, files_after)
    parents = {("key", VENDOR_KEY), ("key", SETTINGS_KEY)}
    test.assertEqual(sorted(registry_before - registry_after), [])
    test.assertEqual(sorted(registry_after - registry_before - parents), [])


def install_check_uninstall(test, folder, files, name, interactive=True):
    """Builds an installer for files ((relative path, bytes), the main file
    first), installs it silently into folder, checks the log with
    install-log check --strict, uninstalls (interactively, or with /S) and
    checks that the prefix is as it was. Returns the run's boxes."""
    session = test.wine
    setup = build_installer(session, files, name)
    before = snapshot(session)
    test.assertEqual(run_installer(session, setup, folder), 0)
    demo = installed(session, folder, [relative for relative, _ in files])
    test.assertEqual(demo.log, b"".join(p.encode(session.codepage) + b"\r\n" for p in demo.files))
    verdicts = installlog.check(session, demo.log_path, folder, strict=True)
    test.assertEqual((verdicts.exit_code, verdicts.warnings(), verdicts.leftover), (0, [], False),
                     verdicts.output)
    test.assertEqual(entry_values(session, name)["InstallLocation"],
                     folder.encode("utf-16-le") + b"\0\0")

    if interactive:
        result = demo.run(boxes=[winetest.Answer(CONFIRM_TITLE), winetest.Answer(CLOSING_TITLE)],
                          label="uninstall")
    else:
        result = demo.run(b"/S", label="uninstall")
        test.assertEqual(result.boxes, [])
    test.assertEqual(result.exit_code, 0)
    test.assertEqual(wait_removed(session, demo), [])
    assert_as_before(test, before, snapshot(session))
    return result.boxes
