#!/usr/bin/env python3
"""install-log check predicts what the real Uninstall.exe then does: whether
it stops with the error box, exactly which files it deletes, whether the
leftover warning comes, and whether the removal script takes Uninstall.exe
and the folder away. check is given the install folder and, with --files,
the folder's entries as the run finds them.

Two sets of logs: the damaged and hostile ones of the Wine tests
(hostile_cases.py), each run on its own and answered on the display; and
logs made by a seeded generator, a few hundred for the code pages of the
session, from names that hold what Windows reads its own way (trailing dots
and spaces, a backslash and spaces, double-byte characters whose second
byte is a backslash's, device names, a folder the OEM code page cannot
name, names beginning with a dot...). The generated installs all sit in one
prefix and run one after another through a helper (run_each.exe), with no
display: a box returns at once, and Wine's trace of MessageBoxA tells which
came. Besides the unconfigured exe, some installs get an exe configured to
remove emptied folders (with exit codes, or quiet in /S), with files in
subfolders named by plain paths and others: check is given that exe
(--uninstaller) and predicts which folders it removes and its exit code,
which run_each reports whole. Some files are read-only (no write permission,
as Wine shows the attribute), and a few installs lie in the root of a drive
of their own. Others get an exe with a key name of their own and the
author's settings key, each key registered beforehand, the uninstall entry
written as the NSIS include writes it or naming another program's
uninstaller: check predicts which keys go. Some files are staged twice, by
names that differ only in case, which only a Linux folder holds: check is
given that staging folder, and the install holds one file, as an installer
that copies in byte order leaves it. Some logs are plain, one line for each
file, of a clean install but for a name with a dot first: whenever --strict
would pass, nothing may stay. Every disagreement fails the test.

This file runs under the C locale (1252 with OEM 437); the _fr, _ja and _zh
files run the generated logs under fr_FR (1252, 850), ja_JP (932) and
zh_CN (936)."""

import os
import random
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from expected import ERROR_TITLE, LEFTOVER_TITLE  # noqa: E402
import hostile_cases  # noqa: E402
import installer_e2e  # noqa: E402
import installlog  # noqa: E402
import programs  # noqa: E402
import scriptcheck  # noqa: E402
from test_configured import configure_on_linux  # noqa: E402


# Generated logs for each session, and the seed they grow from; then those
# for the configured exes.
GENERATED_CASES = int(os.environ.get("UNINSTALLER_GENERATED_CASES", "200"))
CONFIGURED_CASES = int(os.environ.get("UNINSTALLER_CONFIGURED_CASES", "60"))
SEED = 20261221
# The generated installs, unconfigured and configured, that lie in a drive's
# root (R:\Uninstall.exe), each on a drive of its own.
ROOT_EVERY = {None: 50, "configured": 15}
ROOT_DRIVES = "RSTUVWXY"
# The configured exes, by the options of install-log configure.
CONFIGURED_EXES = {
    "folders": ["--remove-empty-folders", "--exit-codes"],
    "quiet": ["--remove-empty-folders", "--quiet-silent"],
    # Each case's exe gets a key name of its own besides these.
    "keys": ["--remove-empty-folders", "--exit-codes", "--settings-key", "Software\\Acme\\Generated",
             "--settings-values", "Volume"],
}
ENTRIES = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
GENERATED_SETTINGS = "Software\\Acme\\Generated"


def key_name(case):
    return "Generated%03d" % case.index


def register_keys(session, cases):
    """Both keys of each case of the "keys" exe, in one import; the entry of
    the even ones names their uninstaller, as the NSIS include writes it,
    that of the odd ones another program's."""
    lines = []
    for case in cases:
        if case.exe != "keys":
            continue
        ours = case.index % 2 == 0
        command = '"%s"' % case.uninstaller.decode(session.codepage) if ours \
            else '"C:\\Other\\Uninstall.exe"'
        lines += ["[%s\\%s]" % (programs.UNINSTALL_32, key_name(case)),
                  '"DisplayName"="%s"' % key_name(case),
                  '"UninstallString"="%s"' % programs.reg_text(command), "",
                  "[HKEY_CURRENT_USER\\%s\\%s]" % (GENERATED_SETTINGS, key_name(case)),
                  '"Volume"="1"', '"Kept"="goes with the key"', ""]
    programs.import_reg(session, lines)


def keys_there(session):
    """The keys below the cases' parents, lowercased, as check names them."""
    found = installer_e2e.reg_tree(session, "HKLM", ENTRIES, "32") | \
        installer_e2e.reg_tree(session, "HKCU", GENERATED_SETTINGS, "64")
    return {item[1].lower() for item in found if item[0] == "key"}

# Names in the ANSI code page (the C locale: Wine keeps only ASCII names).
ASCII_NAMES = [b"a.txt", b"Read Me.txt", b"data.bin", b"x.y.z", b"UPPER.TXT", b"tab le.dat"]
ASCII_FOLDERS = [b"Demo", b"Demo App", b"Program Files\\Demo", b"D.emo"]
NAMES = {
    "C.UTF-8": ASCII_NAMES,
    "fr_FR.UTF-8": ASCII_NAMES + [b"caf\xe9.txt", b"\x8cuvre.doc", b"na\xefve.ini",
                                  b"\x80.txt"],
    # Hyo, so-fu-to, kei-san: 0x95 0x5C and 0x83 0x5C end in a backslash's byte.
    "ja_JP.UTF-8": ASCII_NAMES + [b"\x95\x5c.txt", b"\x83\x5c\x83\x74\x83\x67.dat",
                                  b"\x8c\x76\x8e\x5a.ini"],
    # Sei (0xD5 0x5C) and pin.
    "zh_CN.UTF-8": ASCII_NAMES + [b"\xd5\x5c.txt", b"\xc6\xb7.dat"],
}
FOLDERS = {
    "C.UTF-8": ASCII_FOLDERS,
    # OEM 850 has e-acute and the currency sign, not the euro, OE or per mille.
    "fr_FR.UTF-8": ASCII_FOLDERS + [b"Caf\xe9", b"\x80uro", b"\x8cuvre", b"50 \x89", b"\xa4"],
    "ja_JP.UTF-8": ASCII_FOLDERS + [b"\x95\x5c", b"\x83\x5c\x83\x74\x83\x67"],
    "zh_CN.UTF-8": ASCII_FOLDERS + [b"\xd5\x5c"],
}
# Names only a Linux folder holds: Windows takes them for devices or refuses
# them. (A colon is left out: Windows reads a:b as a stream, Wine as a name.)
LINUX_ONLY = [b"NUL.txt", b"con", b"aux.log", b"x*.txt", b"COM1"]
SUBFOLDER_FILES = [b"sub\\x.txt", b"sub\\y.txt", b"sub\\deep\\z.txt"]
DOT_FILES = [b".git\\config", b".version"]
# For the exes that remove emptied folders: folders in folders, and in the
# double-byte code pages folders whose names end in a backslash's byte.
NESTED_FILES = SUBFOLDER_FILES + [b"sub\\deep\\w.txt", b"data\\maps\\m.map", b"data\\b.pak",
                                  b".cache\\c.bin"]
NESTED = {
    "C.UTF-8": NESTED_FILES,
    "fr_FR.UTF-8": NESTED_FILES + [b"caf\xe9\\a.txt"],
    "ja_JP.UTF-8": NESTED_FILES + [b"\x95\x5c\\a.txt", b"\x95\x5c\\\x83\x5c\\b.txt"],
    "zh_CN.UTF-8": NESTED_FILES + [b"\xd5\x5c\\a.txt"],
}


class Text:
    """Bytes of the ANSI code page, changed by characters."""

    def __init__(self, codepage):
        self.codepage = codepage

    def swapped_name(self, path):
        """The path with its last name's ASCII letters in the other case."""
        folder, _, name = path.decode(self.codepage).rpartition("\\")
        name = "".join(c.swapcase() if c.isascii() else c for c in name)
        return ((folder + "\\" if folder else "") + name).encode(self.codepage)

    def upper(self, path):
        text = path.decode(self.codepage)
        return "".join(c.upper() if c.isascii() else c for c in text).encode(self.codepage)

    def replace(self, path, old, new, start=0):
        text = path.decode(self.codepage)
        return (text[:start] + text[start:].replace(old, new)).encode(self.codepage)


class GeneratedCase:
    """One install: a folder C:\\G\\NNN\\<name> with its files, its log and
    Uninstall.exe, and a neighbour folder C:\\G\\NNN\\other; or, given a
    drive, all of that in the drive's root."""

    def __init__(self, session, index, rng, exe=None, drive=None):
        locale = session.locale
        text = Text(session.codepage)
        self.index = index
        self.exe = exe     # the name of its configured exe; None: the unconfigured one
        # A plain log: one plain line for each file, but for some whose
        # name begins with a dot, and nothing else.
        plain = rng.random() < 0.15
        if drive is None:
            self.root = b"C:\\G\\%03d" % index
            self.folder = self.root + b"\\" + rng.choice(FOLDERS[locale])
        else:
            self.root = self.folder = drive.encode() + b":"
        self.log_path = self.folder + b"\\INSTALL.LOG"
        self.uninstaller = self.folder + b"\\Uninstall.exe"

        files = [b"Demo.exe"] + rng.sample(NAMES[locale], rng.randint(0, 4))
        if exe is not None:
            files += rng.sample(NESTED[locale], rng.randint(1, 5))
        elif rng.random() < 0.25:
            files += rng.sample(SUBFOLDER_FILES, rng.randint(1, 2))
        if rng.random() < 0.2 and not plain:
            files += rng.sample(LINUX_ONLY, rng.randint(1, 2))
        if rng.random() < 0.15:
            files += rng.sample(DOT_FILES, rng.randint(1, 2))
        self.files = files
        self.read_only = [f for f in files[1:] if rng.random() < 0.1 and not plain]
        # A file staged again by a name in another case: (the file, its twin).
        self.twins = []
        candidates = [f for f in files[1:] if f not in self.read_only and f not in LINUX_ONLY]
        if candidates and rng.random() < 0.1:
            name = rng.choice(candidates)
            self.twins.append((name, text.swapped_name(name)))
        # Where check finds the files as they are staged: the install folder
        # itself, or for twins a staging folder of their own.
        self.staging = b"C:\\S\\%03d" % index if self.twins else None
        if plain:
            unlogged = [f for f in files[1:] if f.startswith(b".") and rng.random() < 0.5]
        else:
            unlogged = [f for f in files[1:] if rng.random() < 0.12]
        logged = [f for f in files[1:] if f not in unlogged]
        rng.shuffle(logged)

        def path(name):
            return self.folder + b"\\" + name

        def variant(name):
            p = path(name)
            choice = rng.random()
            if choice < 0.35 or plain:
                return p
            return rng.choice([
                lambda: text.upper(p),
                lambda: p + b".",
                lambda: p + b" . ",
                lambda: p + b"\\ ",
                lambda: p + b"\\",
                lambda: p + b"\\.",
                lambda: self.folder + b".\\" + name,
                lambda: self.folder + b"\\sub\\..\\" + name,
                lambda: text.replace(p, "\\", "\\\\", 3),
                lambda: text.replace(p, "\\", "/", 3),
            ])()

        lines = []
        main = path(b"Demo.exe")
        first = 1 if plain else rng.random()
        if first < 0.05:
            lines.append(b"Demo.exe")                      # no backslash: the error box
        elif first < 0.08:
            lines.append(self.folder + b"\\" + b"m" * 260 + b".exe")  # cut: the error box
        elif first < 0.2:
            lines.append(self.folder + b".\\Demo.exe")
        elif first < 0.25:
            lines.append(text.upper(main))
        else:
            lines.append(main)
        for name in logged:
            if rng.random() < 0.1 and not plain:
                lines.append(path(name) + b"\\")           # removes nothing, then the file
            lines.append(variant(name))
            if rng.random() < 0.08 and not plain:
                lines.append(variant(name))                # named twice
        extras = [
            lambda: self.log_path,
            lambda: self.folder + b"\\install.log",
            lambda: self.uninstaller,
            lambda: self.folder,
            lambda: self.folder + b"\\",
            lambda: b"a.txt",
            lambda: b"..\\a.txt",
            lambda: path(b"missing%d.txt" % rng.randint(0, 9)),
            lambda: path(b"c" * rng.randint(240, 300) + b".dat"),
            lambda: path(b"a\tb.txt"),
            lambda: self.root + b"\\other\\n.txt",
        ]
        if exe is not None:
            # A plain line in a subfolder removes it once it is empty,
            # whether its own file is there or not.
            extras += [lambda: path(rng.choice(NESTED[locale])),
                       lambda: path(b"sub\\missing.txt")]
        for _ in range(0 if plain else rng.randint(0, 3)):
            lines.insert(rng.randint(1, len(lines)), rng.choice(extras)())
        ends = rng.choice([b"\r\n"] * 7 + [b"\n"] * 2 + [b"\r"])
        self.log = b"".join(line + ends for line in lines)

    def install(self, session, exe):
        # Twins are one file, under the name first in byte order (written
        # again by the other name, a file keeps its first name: the
        # conformance suite shows it).
        installed = [n for n in self.files if n not in dict(self.twins)]
        installed += [min(pair) for pair in self.twins]
        self.lay(session, self.folder, installed, exe)
        session.write_file(self.root + b"\\other\\n.txt", b"other\r\n")
        if self.staging is not None:
            self.lay(session, self.staging, self.files + [twin for _, twin in self.twins], exe)

    def lay(self, session, folder, names, exe):
        for name in names:
            path = session.write_file(folder + b"\\" + name, b"content\r\n")
            if name in self.read_only:
                os.chmod(path, 0o444)
        session.write_file(folder + b"\\INSTALL.LOG", self.log)
        session.write_file(folder + b"\\Uninstall.exe", exe)

    def entries(self, session):
        """Every file below the case's root, and every folder with a
        backslash at its end: paths below the root (backslashes)."""
        root = session.host_path(self.root)
        found = set()
        for folder, folders, names in os.walk(root):
            for name in names:
                found.add(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "\\"))
            for name in folders:
                found.add(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "\\")
                          + "\\")
        return found


class GeneratedLogs:
    """The test of the generated logs, for the session's code pages (a
    mixin of a winetest.WineTestCase)."""

    def check_generated_logs(self):
        session = self.wine
        drives = iter(ROOT_DRIVES)

        def drive(index, every):
            """A drive of its own for one install in every so many, while
            there are letters."""
            letter = next(drives, None) if index % every == every // 2 else None
            if letter is not None:
                session.add_drive(letter + ":")
            return letter

        rng = random.Random("%s-%s" % (SEED, session.locale))
        cases = [GeneratedCase(session, i, rng, drive=drive(i, ROOT_EVERY[None]))
                 for i in range(GENERATED_CASES)]
        configured = random.Random("%s-%s-configured" % (SEED, session.locale))
        names = sorted(CONFIGURED_EXES)
        cases += [GeneratedCase(session, GENERATED_CASES + i, configured,
                                exe=names[i % len(names)],
                                drive=drive(i, ROOT_EVERY["configured"]))
                  for i in range(CONFIGURED_CASES)]
        with open(session.exe, "rb") as f:
            exes = {None: f.read()}
        for name, options in CONFIGURED_EXES.items():
            exes[name] = configure_on_linux(session, options, "Uninstall-%s.exe" % name)
        for case in cases:
            if case.exe == "keys":
                exes[key_name(case)] = configure_on_linux(
                    session, CONFIGURED_EXES["keys"] + ["--key-name", key_name(case)],
                    "Uninstall-%s.exe" % key_name(case))
        session.remove_tree("C:\\G")
        session.remove_tree("C:\\S")
        register_keys(session, cases)
        verdicts, before = [], []
        for case in cases:
            case.install(session, exes[key_name(case) if case.exe == "keys" else case.exe])
            before.append(case.entries(session))
            verdicts.append(installlog.check(
                session, case.log_path, case.folder,
                files=case.staging if case.staging is not None else True,
                uninstaller=case.uninstaller if case.exe is not None else None))

        runs = self.run_all(session, cases)
        keys = keys_there(session)

        disagreements = []
        for case, verdict, entries, (shown, code) in zip(cases, verdicts, before, runs):
            problems = self.compare(session, case, verdict, entries, shown, code)
            if case.exe == "keys":
                problems += self.compare_keys(session, case, verdict, keys)
            if problems:
                disagreements.append("case %d (exe %s), folder %r, log %r:\n  %s\n  check said:\n%s" % (
                    case.index, case.exe or "unconfigured", case.folder, case.log,
                    "\n  ".join(problems),
                    verdict.output.decode("utf-8", "replace")))
        self.assertEqual(disagreements, [], "%d of %d generated logs disagree:\n\n%s" % (
            len(disagreements), len(cases), "\n\n".join(disagreements[:5])))

    @staticmethod
    def run_all(session, cases):
        """Runs every case's uninstaller with /S; the box titles and the exit
        code of each run."""
        helper = session.helper("run_each")
        session.write_file("C:\\tools\\uninstallers.txt",
                           b"".join(case.uninstaller + b"\r\n" for case in cases))
        session.set_relay(["user32.MessageBoxA"])
        env = dict(session.env)
        env.pop("DISPLAY", None)   # no display: a box returns at once
        env["WINEDEBUG"] = "+relay"
        started = time.monotonic()
        done = winetest._run(["wine", helper, "/S",
                              "C:\\tools\\uninstallers.txt"],
                             env=env, cwd=session.host_path("C:\\"),
                             timeout=60 + 5 * len(cases), check=False)
        if done.returncode != 0:
            raise winetest.WineError("run_each ended with %d after %.0f s: %s" % (
                done.returncode, time.monotonic() - started, done.stderr[-2000:]))
        # Each run's trace lines come before the helper's line that it ended.
        titles = [[] for _ in cases]
        ran = []
        trace = []
        for line in done.stderr.split(b"\n"):
            marker = re.search(rb"run_each: (\d+) ended", line)
            if not marker:
                trace.append(line)
                continue
            ran.append(int(marker.group(1)))
            for call in winetest.parse_relay(b"\n".join(trace)):
                if call.name == "MessageBoxA":
                    titles[ran[-1] - 1].append(call.args[2].text)
            trace = []
        if ran != list(range(1, len(cases) + 1)):
            raise winetest.WineError("run_each ran %d of %d uninstallers" % (len(ran), len(cases)))
        codes = {}
        for line in done.stdout.split(b"\n"):
            fields = line.split()
            if len(fields) == 3 and fields[0] == b"run":
                codes[int(fields[1])] = int(fields[2])
        return [(shown, codes.get(n)) for n, shown in enumerate(titles, 1)]

    @staticmethod
    def compare_keys(session, case, verdict, keys):
        """Which of the case's keys went: those check says go, the entry only
        when it names this uninstaller."""
        problems = []
        roots = {"HKEY_LOCAL_MACHINE": "hklm", "HKEY_CURRENT_USER": "hkcu"}
        for root, path, removed in verdict.keys:
            entry = root == "HKEY_LOCAL_MACHINE"
            goes = removed and not verdict.error_box and (not entry or case.index % 2 == 0)
            name = roots[root] + "\\" + path.decode(session.codepage).lower()
            if goes != (name not in keys):
                problems.append("key %s: check says it %s, the exe %s it" % (
                    name, "goes" if goes else "stays", "removed" if name not in keys else "kept"))
        return problems

    @staticmethod
    def compare(session, case, verdict, before, titles, exit_code):
        problems = []

        def expect(what, predicted, seen):
            if predicted != seen:
                problems.append("%s: check says %r, the exe did %r" % (what, predicted, seen))

        expect("exit code", verdict.uninstaller_exit, exit_code)
        if case.exe == "quiet":
            expect("boxes", [], titles)     # none at all in /S
        else:
            expect("error box", verdict.error_box, titles == [ERROR_TITLE])
            if not verdict.error_box:
                expect("leftover warning", verdict.leftover, LEFTOVER_TITLE in titles)
                expect("other boxes", [], [t for t in titles if t != LEFTOVER_TITLE])
        after = case.entries(session)
        # Paths below the case's root: in a drive's root, the folder's own.
        folder = "" if case.folder == case.root else os.path.relpath(
            session.host_path(case.folder), session.host_path(case.root)).replace(os.sep, "\\") + "\\"
        predicted = set()
        if not verdict.error_box:
            predicted |= {folder + path for path in verdict.gone}
            predicted |= {folder + path + "\\" for path in verdict.emptied}
            predicted.add(folder + "INSTALL.LOG")
            if verdict.uninstaller_removed:
                predicted.add(folder + "Uninstall.exe")
            if verdict.folder_removed:
                predicted.add(folder)
            neighbour = case.root + b"\\other\\n.txt"
            if any(effect == "removes" and line == neighbour
                   for _, _, effect, line in verdict.lines):
                predicted.add("other\\n.txt")
        expect("files and folders deleted", sorted(predicted), sorted(before - after))
        if not verdict.error_box:
            expect("folder removed", verdict.folder_removed, not session.exists(case.folder))
        if verdict.strict_passes():
            expect("what --strict lets pass (the folder left)", False, session.exists(case.folder))
        return problems


class Predictions(winetest.WineTestCase, GeneratedLogs):
    def entries(self, folder):
        """Every entry below folder: full path -> is a folder."""
        return {folder + "\\" + rel: os.path.isdir(self.wine.host_path(folder + "\\" + rel))
                for rel in self.wine.listing(folder)}

    def test_check_predicts_what_the_exe_does_with_each_hostile_log(self):
        for case in hostile_cases.CASES:
            with self.subTest(case.name):
                # Nothing but the logged files: the leftover warning is the log's doing.
                demo = self.install(files=hostile_cases.FILES)
                layout = hostile_cases.Layout(self.wine, demo)
                self.wine.write_file(demo.log_path, case.make(layout))
                before = self.entries(demo.folder)
                verdicts = installlog.check(self.wine, demo.log_path, demo.folder)

                result = demo.run(b"/S", answer_others="Return", timeout=case.timeout,
                                  label=case.label)
                self.assertEqual(result.exit_code, 0)
                titles = [box.title for box in result.boxes]
                self.assertEqual(verdicts.error_box, titles == [ERROR_TITLE], titles)
                self.assertEqual(verdicts.exit_code, 1 if verdicts.error_box else 0)
                self.assertEqual(verdicts.uninstaller_exit, result.exit_code)
                if not verdicts.error_box:
                    self.assertEqual(verdicts.leftover, LEFTOVER_TITLE in titles, titles)
                    self.assertTrue(verdicts.uninstaller_removed)
                    # The removal script deletes the exe, and the folder when it is empty.
                    self.assertEqual(scriptcheck.wait_gone(self.wine, [demo.uninstaller]), [])

                removed = verdicts.removed()
                expected = {path for path, folder in before.items()
                            if not folder and layout.b(path) in removed}
                if not verdicts.error_box:
                    expected |= {demo.log_path, demo.uninstaller}
                gone = {path for path in before if not self.wine.exists(path)}
                self.assertEqual(sorted(gone), sorted(expected))

    def test_check_predicts_what_the_exe_does_with_generated_logs(self):
        self.check_generated_logs()


if __name__ == "__main__":
    winetest.main()
