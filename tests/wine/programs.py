"""Installed programs side by side, for the Wine tests in which a run must
leave other programs alone: each one's files, INSTALL.LOG, uninstaller and
both registry keys, and a snapshot of all of that to compare before and
after a run."""

import hashlib
import os

import winetest
from expected import PRODUCT as SETTINGS, UNINSTALL

# What the 64-bit reg.exe of the prefix sees as the 32-bit view.
UNINSTALL_32 = ("HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft\\Windows\\"
                "CurrentVersion\\Uninstall")
_SETTINGS_REG = "HKEY_CURRENT_USER\\Software\\Quevarin\\Brumalis"


def keys(name):
    """The uninstall entry and the settings key of a program name (text)."""
    return UNINSTALL + "\\" + name, SETTINGS + "\\" + name


def reg_text(text):
    """A string as a .reg file writes it: backslashes and quotes escaped."""
    return text.replace("\\", "\\\\").replace('"', '\\"')


def register(session, *names, folder=None):
    """Both keys of each program name (text), with their values, in one
    registry import: a value by value reg add costs a Wine start each.
    folder: the install folder of the program (one name), whose
    Uninstall.exe the entry names as installers write it; without it the
    entry names an Uninstall.exe of no folder, no program's."""
    lines = []
    for name in names:
        command = '"%s\\Uninstall.exe"' % folder if folder else "Uninstall.exe"
        lines += ["[%s\\%s]" % (UNINSTALL_32, name),
                  '"DisplayName"="%s 1.0"' % name,
                  '"UninstallString"="%s"' % reg_text(command),
                  '"Publisher"="Quevarin"',
                  '"VersionMajor"=dword:00000001']
        if folder:
            lines.append('"InstallLocation"="%s"' % reg_text(folder))
        lines += ["",
                  "[%s\\%s]" % (_SETTINGS_REG, name),
                  '"Son"=dword:00000001',
                  '"Minutage"=dword:0000001e',
                  ""]
    import_reg(session, lines)


def import_reg(session, lines):
    """Keys and values in the lines of a .reg file (below its header; the
    64-bit view's names, UNINSTALL_32 for the 32-bit uninstall entries),
    in one wine reg import."""
    lines = ["Windows Registry Editor Version 5.00", ""] + list(lines) + [""]
    session.write_file("C:\\tools\\programs.reg", "\r\n".join(lines).encode("utf-16"))
    session.wine(["reg", "import", "C:\\tools\\programs.reg"])


def key_state(session, key):
    """reg query's output for a key in the 32-bit view, None when it is missing."""
    done = session.reg("query", key, check=False)
    return done.stdout if done.returncode == 0 else None


def install(session, folder, name, files=None, **kwargs):
    """A program installed as install_demo lays it out, its keys registered
    under name (text); files default to NAME.exe and readme.txt."""
    demo = winetest.install_demo(session, folder=folder,
                                 files=files or (name + ".exe", "readme.txt"), **kwargs)
    register(session, name, folder=demo.folder)
    return demo


def _fingerprint(data):
    return "%d bytes, sha256 %s" % (len(data), hashlib.sha256(data).hexdigest()[:16])


def snapshot(session, folders, names):
    """Every entry below the folders with the size and hash of its bytes
    (None for a folder, and for one of the folders that is missing), and
    both keys of each program name."""
    files = {}
    for folder in folders:
        if not session.exists(folder):
            files[folder] = None
            continue
        for rel in session.listing(folder):
            path = folder + "\\" + rel
            files[path] = None if os.path.isdir(session.host_path(path)) \
                else _fingerprint(session.read_file(path))
    registry = {name: tuple(key_state(session, key) for key in keys(name)) for name in names}
    return {"files": files, "keys": registry}
