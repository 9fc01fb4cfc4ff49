"""Helpers of the installer tests: installers built with makensis from the
NSIS include (the example, or a script written for a test's own files), run
in the prefix silently or through their pages, uninstalls started as the
installed-programs list starts them (the command in the uninstall entry),
and snapshots of the prefix's files and registry that show what an install
and its uninstall left behind."""

import os
import subprocess
import tempfile
import time

import winetest
import installlog
import scriptcheck

INCLUDE = os.path.join(winetest.SOURCE_DIR, "installer", "nsis", "uninstaller.nsh")
EXAMPLE = os.path.join(winetest.SOURCE_DIR, "installer", "example", "example.nsi")
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
ENTRY_VALUES = ("DisplayName", "UninstallString", "QuietUninstallString", "InstallLocation",
                "DisplayIcon", "NoModify", "NoRepair", "EstimatedSize", "InstallDate")

from expected import CLOSING_TITLE, CONFIRM_TITLE, EXIT_LEFTOVERS, EXIT_REMOVED  # noqa: F401

INSTALL_TIMEOUT = 120.0
# The include stops an install with this exit code.
INSTALL_STOPPED = 2


def plugin_dir():
    """The folder of the include's plugin, UninstallerRules.dll: the product's
    Windows tree."""
    return os.environ.get("UNINSTALLER_PLUGIN_DIR",
                          os.path.join(winetest.SOURCE_DIR, "build", "windows-i686"))


def makensis(script, outfile, session, defines=()):
    """Builds an installer; the Uninstall.exe it configures and installs is
    the one under test, configured by the install-log under test, and the
    plugin the one under test."""
    command = ["makensis", "-V2", "-DOUTFILE=" + outfile,
               "-DUNINSTALLER_EXE=" + session.configurable_exe,
               "-DUNINSTALLER_INSTALL_LOG=" + installlog.tool(),
               "-DUNINSTALLER_PLUGIN_DIR=" + plugin_dir()]
    command += ["-D" + d for d in defines]
    done = subprocess.run(command + [script], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=300)
    if done.returncode != 0:
        raise winetest.WineError("makensis %s failed:\n%s" % (
            script, done.stdout.decode(errors="replace")))
    return outfile


def write_script(folder, files, name, defines=(), settings=(), before=(), after=(),
                 begin_first=True, languages=()):
    """An installer script for files, a list of (source path here, folder
    below $INSTDIR or ""), the main file first. defines: !define lines'
    "NAME VALUE" before the include; languages: NSIS's language files
    ("French") loaded before it; settings: more lines after it; before,
    after: lines of the section before ${UninstallerBegin} and before
    ${UninstallerEnd}; begin_first: ${UninstallerBegin} before the first
    SetOutPath, as the README has it. UTF-8 with its mark, which makensis
    reads as such."""
    # The boxes in French, whose titles the tests know.
    lines = ["Unicode true"] + ["!define " + d for d in defines] + [
             'LoadLanguageFile "${NSISDIR}\\Contrib\\Language files\\%s.nlf"' % language
             for language in languages] + [
             '!define /ifndef UNINSTALLER_LANGUAGES "fr"',
             '!include "%s"' % INCLUDE] + list(settings) + [
             'Name "%s"' % name,
             'InstallDir "$PROGRAMFILES\\%s"' % name,
             'OutFile "${OUTFILE}"',
             "RequestExecutionLevel admin",
             "Section"] + ["  " + line for line in before]
    if begin_first:
        lines += ["  ${UninstallerBegin}", '  SetOutPath "$INSTDIR"']
    else:
        lines += ['  SetOutPath "$INSTDIR"', "  ${UninstallerBegin}"]
    for source, subfolder in files:
        lines.append('  SetOutPath "$INSTDIR%s"' % ("\\" + subfolder if subfolder else ""))
        lines.append('  ${UninstallerFile} "%s"' % source)
    lines += ["  " + line for line in after]
    lines += ["  ${UninstallerEnd}", "SectionEnd", ""]
    script = os.path.join(folder, "setup.nsi")
    with open(script, "w", encoding="utf-8-sig", newline="\r\n") as f:
        f.write("\n".join(lines))
    return script


def build_installer(session, files, name, **script):
    """Writes each (relative path, bytes) of files into a payload folder, the
    main file first, and builds an installer for them (write_script's
    keywords give the rest); returns its path in the prefix
    (C:\\tools\\setup-N.exe)."""
    work = tempfile.mkdtemp(prefix="setup-", dir=session.artifacts)
    entries = []
    for relative, content in files:
        source = os.path.join(work, "payload", *relative.split("\\"))
        os.makedirs(os.path.dirname(source), exist_ok=True)
        with open(source, "wb") as f:
            f.write(content)
        entries.append((source, "\\".join(relative.split("\\")[:-1])))
    script = write_script(work, entries, name, **script)
    return install_tool(session, makensis(script, os.path.join(work, "setup.exe"), session),
                        "setup-%d.exe" % len(os.listdir(session.artifacts)))


def install_tool(session, path, name):
    windows = "C:\\tools\\" + name
    with open(path, "rb") as f:
        session.write_file(windows, f.read())
    return windows


def _installer_line(session, installer, folder, silent):
    # /D= comes last and unquoted, as NSIS wants it.
    return b'"' + installer.encode() + b'"' + (b" /S" if silent else b"") + \
        b" /D=" + folder.encode(session.codepage)


def run_installer(session, installer, folder, label="setup"):
    """Runs an installer silently into folder; returns its exit code."""
    result = session.run(_installer_line(session, installer, folder, True),
                         application=installer, timeout=INSTALL_TIMEOUT, label=label)
    return result.exit_code


# The title's end of the page that shows the copying, in NSIS's English,
# French and German.
INSTALLING_CAPTIONS = (": Installing", ": Installation des fichiers", ": Wird installiert")

# A page's Return that seems lost (the page still showing this long after
# it) is pressed again.
PAGE_KEY_RETRY = 5.0


def run_installer_interactive(test, installer, folder, label="setup-pages", answer=None):
    """Runs an installer through its pages as a user would: Return on the
    directory page (Install), Return once it has finished (Close), Return
    on a message box (a window whose title is no page's, "Name Setup"),
    whose text is read first, or the key that answer(box) gives for it
    (called once for each box). Returns its exit code, the titles of the
    windows it showed and the boxes it showed (winetest.Box, texts as UTF-8)."""
    session = test.wine
    process = session.launch(_installer_line(session, installer, folder, False),
                             application=installer, label=label)
    titles = []
    boxes = []
    pressed = {}     # title -> when its Return was pressed
    deadline = time.monotonic() + INSTALL_TIMEOUT
    try:
        while process.poll() is None:
            now = time.monotonic()
            if now > deadline:
                raise winetest.WineError("the installer did not end in time")
            for window, title in session.visible_windows():
                if title not in titles:
                    titles.append(title)
                    session.screenshot(winetest.Box(title.encode(session.codepage, "replace"),
                                                    window), label)
                key = "Return"
                if ": " not in title:
                    box = next((b for b in boxes if b.window == window), None)
                    if box is None:
                        box = winetest.Box(title, window, unicode=True)
                        session._read_box(box)
                        boxes.append(box)
                        box.key = answer(box) if answer else "Return"
                    key = box.key
                # Install, and Close once it is done, each once: a second
                # Return to a page still showing could reach the next one
                # (Completed) and close it unseen. No key while it copies,
                # for the same reason. Again only if the key seems lost.
                elif title.endswith(INSTALLING_CAPTIONS):
                    continue
                if title in pressed and now - pressed[title] < PAGE_KEY_RETRY:
                    continue
                pressed[title] = now
                session.press(window, key)
            time.sleep(0.5)
    except BaseException:
        session.stop(process)
        raise
    return process.returncode, titles, boxes


def stop_message(test, installer, folder, label="setup-stopped"):
    """Runs an installer through its pages, which must stop it with the
    include's message box and exit code INSTALL_STOPPED; returns the
    message's text."""
    exit_code, titles, boxes = run_installer_interactive(test, installer, folder, label)
    test.assertEqual((exit_code, len(boxes)), (INSTALL_STOPPED, 1), titles)
    return boxes[0].text.decode("utf-8")


def installed(session, folder, files):
    """The uninstall-side view of an install: a DemoInstall to run."""
    return winetest.DemoInstall(session, folder, [folder + "\\" + f for f in files],
                                session.read_file(folder + "\\INSTALL.LOG"),
                                folder + "\\INSTALL.LOG", folder + "\\Uninstall.exe")


def log_of(session, paths):
    """The bytes of a log that lists paths."""
    return b"".join(p.encode(session.codepage) + b"\r\n" for p in paths)


def wait_removed(session, demo, folder_gone=True):
    """Waits for the removal script: the exe gone, the folder too when it
    was emptied, and the script itself."""
    paths = [demo.uninstaller, scriptcheck.SCRIPT] + ([demo.folder] if folder_gone else [])
    return scriptcheck.wait_gone(session, paths)


def uninstall_as_listed(session, key, quiet=False, boxes=(), label="uninstall"):
    """Starts the uninstall as the installed-programs list does: the command
    line of the entry's UninstallString (QuietUninstallString with quiet),
    exactly, from the system's folder."""
    values = entry_values(session, key)
    name = "QuietUninstallString" if quiet else "UninstallString"
    if name not in values:
        raise winetest.WineError("the uninstall entry %s has no %s: %r" % (key, name, values))
    line = values[name].decode("utf-16-le").rstrip("\0")
    return session.run(line.encode(session.codepage), boxes=boxes, label=label,
                       cwd="C:\\windows\\system32")


def assert_quiet_uninstall(test, key, demo, before=None, whole=False, exit_code=EXIT_REMOVED,
                           kept_keys=(), folder_gone=None):
    """Uninstalls quietly as the installed-programs list does: no box, the
    exit code, the removal script's end (the folder gone too, unless
    folder_gone is False or, by default, the code is not 0); with before (a
    snapshot, whole or not), the prefix as it was then, but for kept_keys."""
    result = uninstall_as_listed(test.wine, key, quiet=True, label="uninstall-" + key)
    test.assertEqual((result.exit_code, result.boxes), (exit_code, []))
    if folder_gone is None:
        folder_gone = exit_code == EXIT_REMOVED
    test.assertEqual(wait_removed(test.wine, demo, folder_gone=folder_gone), [])
    if before is not None:
        assert_as_before(test, before, snapshot(test.wine, whole), kept_keys=kept_keys)
    return result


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
    out = "C:\\tools\\reg_tree.txt"
    done = session.wine([session.helper("reg_tree"), root, path, view, out], check=False,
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
    # Wine keeps its own state under HKCU\Software\Wine (a window's first
    # showing writes system parameters there): no program's.
    found = {item for item in reg_tree(session, "HKCU", "Software", "64")
             if not (item[1] + "\\").startswith("HKCU\\Software\\Wine\\")}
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


def text(value):
    """A REG_SZ value's text."""
    return value.decode("utf-16-le").rstrip("\0")


def assert_as_before(test, before, after, kept_files=(), kept_keys=()):
    """The prefix as it was, but for kept_files (relative to drive_c, still
    there) and kept_keys (registry keys, empty, such as a settings key's
    parents, which the uninstaller never deletes)."""
    files_before, registry_before = before
    files_after, registry_after = after
    changed = sorted(p for p in set(files_before) | set(files_after)
                     if files_before.get(p, "missing") != files_after.get(p, "missing")
                     and p not in kept_files)
    test.assertEqual(changed, [])
    for path in kept_files:
        test.assertIn(path, files_after)
    test.assertEqual(sorted(registry_before - registry_after), [])
    test.assertEqual(sorted(registry_after - registry_before - {("key", k) for k in kept_keys}),
                     [])


def check_predicts_clean(test, demo, outside=()):
    """install-log check on an install: every line removes its file (or
    names a folder or key the install made, which goes once empty), no
    leftover warning, and no warning but the one for each line outside
    the install folder (outside: those lines' paths), which the uninstaller
    deletes all the same."""
    session = test.wine
    verdicts = installlog.check(session, demo.log_path, demo.folder, uninstaller=demo.uninstaller)
    test.assertEqual(verdicts.exit_code, 0, verdicts.output)
    test.assertEqual(verdicts.leftover, False, verdicts.output)
    # A line that ends with a backslash names a folder or key the install
    # made, which the exe removes once empty: no file.
    made = {number for number, _, _, line in verdicts.lines if line.endswith(b"\\")}
    test.assertEqual([effect for number, _, effect, _ in verdicts.lines if number not in made],
                     ["removes"] * (len(verdicts.lines) - len(made)), verdicts.output)
    test.assertEqual(made, {number for severity, number, text in verdicts.findings
                            if severity == "note" and "the installer made" in text},
                     verdicts.output)
    outside_lines = {number for number, _, _, line in verdicts.lines
                     if line.decode(session.codepage) in outside}
    test.assertEqual(len(outside_lines), len(outside), verdicts.output)
    warnings = [(number, text) for severity, number, text in verdicts.findings
                if severity != "note"]
    test.assertEqual(warnings, [], verdicts.output)
    noted = {number for severity, number, text in verdicts.findings
             if severity == "note" and "outside the install folder" in text}
    test.assertEqual(noted, outside_lines, verdicts.output)
    return verdicts


def install_check_uninstall(test, folder, files, name, interactive=True):
    """Builds an installer for files ((relative path, bytes), the main file
    first), installs it silently into folder, checks the log with
    install-log check --strict, uninstalls as the installed-programs list
    does (interactively, or quietly) and checks that the prefix is as it
    was. Returns the uninstall's run."""
    session = test.wine
    setup = build_installer(session, files, name)
    before = snapshot(session)
    test.assertEqual(run_installer(session, setup, folder), 0)
    demo = installed(session, folder, [relative for relative, _ in files])
    test.assertEqual(demo.log, log_of(session, demo.files))
    check_predicts_clean(test, demo)
    test.assertEqual(text(entry_values(session, name)["InstallLocation"]), folder)

    if interactive:
        result = uninstall_as_listed(session, name, boxes=[
            winetest.Answer(CONFIRM_TITLE), winetest.Answer(CLOSING_TITLE)])
    else:
        return assert_quiet_uninstall(test, name, demo, before)
    test.assertEqual(result.exit_code, EXIT_REMOVED)
    test.assertEqual(wait_removed(session, demo), [])
    assert_as_before(test, before, snapshot(session))
    return result
