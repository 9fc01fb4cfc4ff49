"""Helpers of the removal script's Wine tests: the script a run should write,
the bytes a run really wrote (traced from the Linux side, since the script
deletes itself within moments), a bounded wait for the self-removal, and
the access list of a file as the system reports it."""

import os
import re
import subprocess
import threading
import time

import winetest

from expected import CLOSING_TITLE, CONFIRM_TITLE, LEFTOVER_TITLE  # noqa: F401

SCRIPT = "C:\\DelUS.bat"
# The system folder of a Wine prefix, as GetSystemDirectoryA names it.
SYSTEM_FOLDER = b"C:\\windows\\system32"

# How long the script may take, once the uninstaller has ended, to delete
# the exe, the folder and itself.
REMOVAL_TIMEOUT = 30.0
# How long the script keeps trying on an exe that cannot be deleted: a few
# quick tries, then one every two seconds, 15 of them.
GIVE_UP_AFTER = 30.0

# Well-known SIDs.
SYSTEM = "S-1-5-18"
ADMINISTRATORS = "S-1-5-32-544"
EVERYONE = "S-1-1-0"
USERS = "S-1-5-32-545"
AUTHENTICATED_USERS = "S-1-5-11"


# The script's expected lines, the one copy the host tests read too.
SCRIPT_LINES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                            "removal_script.txt")
_FIELD = re.compile(rb"\{(own|folder|system|script)\}")


def script_for(own_path, folder, script=SCRIPT.encode(), system=SYSTEM_FOLDER):
    """The script for an own path and folder (None: an install in a drive's
    root), as its bytes."""
    values = {b"own": own_path, b"folder": folder or b"", b"system": system, b"script": script}
    with open(SCRIPT_LINES, "rb") as f:
        lines = f.read().replace(b"\r\n", b"\n").split(b"\n")
    text = b""
    for line in lines:
        if not line or line.startswith(b"#"):
            continue
        if folder is None and b"{folder}" in line:
            continue
        text += _FIELD.sub(lambda m: values[m.group(1)], line) + b"\r\n"
    return text


def command_line_for(script=SCRIPT.encode(), system=SYSTEM_FOLDER):
    """The command line the script's interpreter is started with."""
    return b'"' + system + b'\\cmd.exe" /D /E:ON /V:OFF /C ' + script


def interpreters(session):
    """The command interpreters still running in the session's prefix."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                environment = f.read().split(b"\0")
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                command = f.read().replace(b"\0", b" ")
        except OSError:
            continue
        if b"WINEPREFIX=" + session.prefix.encode() in environment and \
                b"cmd.exe" in command.lower():
            found.append(command)
    return found


_WRITE = re.compile(r'^\d+\s+write\(\d+, "((?:\\x[0-9a-f]{2})*)"(\.\.\.)?, (\d+)\) = (-?\d+)')


def traced_run(session, demo, arguments=b"/S", timeout=winetest.RUN_TIMEOUT):
    """Runs the demo's uninstaller, with no box expected, under strace, and
    returns (exit code, [bytes of each write to C:\\DelUS.bat])."""
    session.write_file("C:\\tools\\cmdline.txt", demo.command_line(arguments))
    session.write_file("C:\\tools\\application.txt",
                       demo.uninstaller.encode(session.codepage))
    os.makedirs(session.artifacts, exist_ok=True)
    out = os.path.join(session.artifacts, "script-writes.strace")
    process = subprocess.Popen(
        ["strace", "-f", "-qq", "--seccomp-bpf", "-e", "trace=write", "-e", "signal=none",
         "-xx", "-s", "65536", "-P", session.host_path(SCRIPT), "-o", out,
         "wine", "C:\\tools\\launcher.exe", "run", "C:\\tools\\cmdline.txt",
         "C:\\tools\\application.txt"],
        env=session.env, cwd=session.host_path("C:\\"),
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + timeout
    # A box would wait for an answer that never comes: it ends the run at once.
    while process.poll() is None:
        boxes = session.visible_windows()
        if boxes or time.monotonic() > deadline:
            session.kill_wine()
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            raise winetest.WineError("the traced run showed %r" % boxes[0][1] if boxes else
                                     "the traced run did not end in %s s" % timeout)
        time.sleep(0.1)
    writes = []
    with open(out) as f:
        for line in f:
            m = _WRITE.match(line)
            if not m:
                continue
            if m.group(2):
                raise winetest.WineError("strace cut a write: %s" % line)
            data = bytes.fromhex(m.group(1).replace("\\x", ""))
            if int(m.group(4)) != len(data):
                raise winetest.WineError("a short write: %s" % line)
            writes.append(data)
    return process.returncode, writes


def wait_gone(session, windows_paths, timeout=REMOVAL_TIMEOUT):
    """Waits until none of the paths exists; returns those still there."""
    deadline = time.monotonic() + timeout
    while True:
        left = [p for p in windows_paths if session.exists(p)]
        if not left or time.monotonic() > deadline:
            return left
        time.sleep(0.1)


class ScriptKeeper:
    """Keeps every removal script that appears at a drive's root while the
    with block runs: polled every few milliseconds, each new file named
    DelUS.bat, DelUS1.bat, ..., DelUS-0123ABCD.bat is hard-linked at once,
    and the link keeps its bytes after the script has deleted its own name.
    A name that is deleted and made again counts once per file; a folder of
    such a name is no script."""

    NAME = re.compile(r"^DelUS(\d*|-[0-9A-F]{8})\.bat$", re.IGNORECASE)

    def __init__(self, session, root="C:\\"):
        self.session = session
        self.root = session.host_path(root)
        self.keep = os.path.join(session.artifacts, "kept-scripts-%d" % time.monotonic_ns())
        self.scripts = []   # (name, host path of the kept link), in the order they appeared
        self._seen = set()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)

    def __enter__(self):
        os.makedirs(self.keep)
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()

    def _watch(self):
        while not self._stop.wait(0.003):
            try:
                names = [n for n in os.listdir(self.root) if self.NAME.match(n) and
                     not os.path.isdir(os.path.join(self.root, n))]
            except OSError:
                continue
            for name in names:
                kept = os.path.join(self.keep, "%d-%s" % (len(self.scripts), name))
                try:
                    os.link(os.path.join(self.root, name), kept)
                except OSError:
                    continue  # gone again before it could be kept
                identity = (name, os.stat(kept).st_ino)
                if identity in self._seen:
                    os.remove(kept)
                    continue
                self._seen.add(identity)
                self.scripts.append((name, kept))

    def names(self):
        return [name for name, _ in self.scripts]

    def text(self, index=0):
        """The bytes of a kept script as they are now (the script has usually
        ended by then)."""
        with open(self.scripts[index][1], "rb") as f:
            return f.read()


def planted_script_names(session):
    """Folders at C:\\ under all hundred numbered script names, as any
    signed-in user may make them, each with a file of its own; their paths."""
    planted = [SCRIPT] + ["C:\\DelUS%d.bat" % n for n in range(1, 100)]
    for path in planted:
        session.write_file(path + "\\mine.txt", b"the user's own")
    return planted


def scripts_at(session, root="C:\\"):
    """The removal scripts still at a drive's root, as Windows paths."""
    found = sorted(n for n in os.listdir(session.host_path(root)) if ScriptKeeper.NAME.match(n))
    return [root + n for n in found]


class ScriptTestCase(winetest.WineTestCase):
    """A Wine test whose runs may leave a removal script at C:\\: one that is
    still looping is stopped after each test, so it cannot reach into the
    next one."""

    def tearDown(self):
        left = scripts_at(self.wine)
        if left:
            self.wine.kill_wine()
            for path in left:
                self.wine.remove_tree(path)


def file_security(session, windows_path):
    """(user SID, control bits, [(type, flags, mask, SID)]) of a file, as
    GetFileSecurityA reports them inside the prefix."""
    done = session.wine([session.helper("file_security"), windows_path])
    user, control, entries = None, None, []
    for line in done.stdout.decode().splitlines():
        fields = line.split()
        if fields[0] == "user":
            user = fields[1]
        elif fields[0] == "control":
            control = int(fields[1], 16)
        elif fields[0] == "ace":
            entries.append((int(fields[1], 16), int(fields[2], 16), int(fields[3], 16),
                            fields[4]))
    return user, control, entries
