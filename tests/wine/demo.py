#!/usr/bin/env python3
"""The demo: installs a small program into a throwaway Wine prefix as an
installer would (its files, INSTALL.LOG, Uninstall.exe and its registry
entries), runs the uninstaller, answers each of its boxes with the default
button (Yes, then OK), keeps a PNG of every box, and shows what was removed.

Uses the real display when there is one ($DISPLAY answers), else Xvfb.
Run by scripts/demo.sh, which builds Uninstall.exe first.
"""

import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import expected  # noqa: E402
import winetest  # noqa: E402

OUT = os.environ.get("UNINSTALLER_DEMO_DIR",
                     os.path.join(winetest.SOURCE_DIR, "build", "demo"))
NAME = "Demo"
FOLDER = "C:\\Program Files\\Demo"
FILES = ("Demo.exe", "Demo.hlp", "Lisez-moi.txt", "Demo.ini", "Niveaux.dat")

UNINSTALL_KEY = expected.UNINSTALL + "\\" + NAME
SETTINGS_KEY = expected.PRODUCT + "\\" + NAME
UNINSTALL_VALUES = [
    ("DisplayName", "REG_SZ", "Demo 1.2"),
    ("UninstallString", "REG_SZ", FOLDER + "\\Uninstall.exe"),
    ("InstallLocation", "REG_SZ", FOLDER),
    ("DisplayIcon", "REG_SZ", FOLDER + "\\Demo.exe"),
    ("Publisher", "REG_SZ", "Quevarin"),
    ("VersionMajor", "REG_DWORD", "1"),
    ("VersionMinor", "REG_DWORD", "2"),
]
SETTINGS_VALUES = [
    ("Son", "REG_DWORD", "1"),
    ("Minutage", "REG_DWORD", "30"),
    ("Redimensionner", "REG_DWORD", "0"),
]


def real_display():
    display = os.environ.get("DISPLAY")
    if not display or os.environ.get("UNINSTALLER_DEMO_XVFB"):
        return None
    try:
        done = subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return None
    return display if done.returncode == 0 else None


def registry(session, key):
    done = session.reg("query", key, check=False)
    if done.returncode != 0:
        return []
    lines = done.stdout.decode(session.codepage, "replace").replace("\r", "").splitlines()
    return [line.strip() for line in lines if line.strip() and not line.startswith("HKEY")]


def show(title, lines):
    print("  %s:" % title)
    for line in lines or ["(nothing)"]:
        print("    " + line)


def state(session):
    files = session.listing(FOLDER) if session.exists(FOLDER) else []
    return {
        "files": [FOLDER + "\\" + f for f in files],
        "uninstall": registry(session, UNINSTALL_KEY),
        "settings": registry(session, SETTINGS_KEY),
    }


def main():
    os.makedirs(OUT, exist_ok=True)
    for name in os.listdir(OUT):
        if name.endswith(".png"):
            os.remove(os.path.join(OUT, name))
    display = real_display()
    print("demo: %s" % ("display " + display if display else "virtual display (Xvfb)"))
    print("demo: preparing a Wine prefix (the first time takes about a minute)")
    started = time.monotonic()
    session = winetest.WineSession("demo", work_dir=os.path.join(OUT, "wine"), artifacts=OUT,
                                   display=display)
    with session:
        print("demo: throwaway prefix %s" % session.prefix)
        winetest.install_demo(session, folder=FOLDER, files=FILES)
        for name, kind, data in UNINSTALL_VALUES:
            session.reg("add", UNINSTALL_KEY, "/v", name, "/t", kind, "/d", data, "/f")
        for name, kind, data in SETTINGS_VALUES:
            session.reg("add", SETTINGS_KEY, "/v", name, "/t", kind, "/d", data, "/f")

        before = state(session)
        print("\nBefore the uninstall")
        show(FOLDER, before["files"])
        show("INSTALL.LOG", session.read_file(FOLDER + "\\INSTALL.LOG")
             .decode(session.codepage).splitlines())
        show(UNINSTALL_KEY, before["uninstall"])
        show(SETTINGS_KEY, before["settings"])

        print("\ndemo: running \"%s\\Uninstall.exe\" and answering its boxes" % FOLDER)
        result = session.run('"%s\\Uninstall.exe"' % FOLDER, application=FOLDER + "\\Uninstall.exe",
                             answer_others="Return", label="demo")
        for box in result.boxes:
            print("  box \"%s\": \"%s\" -> %s" % (
                box.title.decode(session.codepage),
                (box.text or b"").decode(session.codepage),
                os.path.relpath(box.screenshot, os.getcwd()) if box.screenshot else "no picture"))
        print("  exit code %d" % result.exit_code)

        # The removal script deletes Uninstall.exe and the folder once the
        # uninstaller has ended; give it a moment.
        deadline = time.monotonic() + 30
        while session.exists(FOLDER) and time.monotonic() < deadline:
            time.sleep(0.25)
        after = state(session)

        print("\nAfter the uninstall")
        show(FOLDER, after["files"] if session.exists(FOLDER) else ["(folder removed)"])
        show(UNINSTALL_KEY, after["uninstall"] or ["(key removed)"])
        show(SETTINGS_KEY, after["settings"] or ["(key removed)"])
        script = session.exists("C:\\DelUS.bat")
        print("  C:\\DelUS.bat: %s" % ("still there" if script else "gone"))

        print("\nRemoved")
        removed = [f for f in before["files"] if f not in after["files"]]
        if not session.exists(FOLDER):
            removed.append(FOLDER + " (folder)")
        if before["uninstall"] and not after["uninstall"]:
            removed.append(UNINSTALL_KEY)
        if before["settings"] and not after["settings"]:
            removed.append(SETTINGS_KEY)
        for item in removed:
            print("  " + item)
        left = [f for f in after["files"]]
        print("\ndemo: %d box(es) answered, pictures in %s; %d item(s) removed, %d left; %.0f s"
              % (len(result.boxes), os.path.relpath(OUT, os.getcwd()), len(removed), len(left),
                 time.monotonic() - started))
    shutil.rmtree(os.path.join(OUT, "wine", "prefixes"), ignore_errors=True)
    return 0 if result.exit_code == 0 and result.boxes else 1


if __name__ == "__main__":
    sys.exit(main())
