"""Runs Uninstall.exe under Wine and watches what it does.

One WineSession per test file: a copy of a template prefix (made once and
kept), its own Xvfb and its own wineserver. Programs start from the launcher
exe with an exact command line and the current directory inside drive_c.
Message boxes are found by their title with xdotool, read from inside Wine
(the launcher's "box" mode: title, text, buttons, owner as ANSI bytes),
photographed and answered. Every wait is bounded.

Python 3 standard library only.
"""

import contextlib
import ctypes
import fcntl
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))

# How long things may take on a busy 2-core machine before a test gives up.
BOX_TIMEOUT = 30.0        # a message box to appear
CLOSE_TIMEOUT = 15.0      # a box to go away once answered
RUN_TIMEOUT = 90.0        # a whole run of the program
COMMAND_TIMEOUT = 60.0    # a helper command (wine reg, the launcher's box mode)

# Wine's own DLLs call the traced functions too; the exe's image lies here.
IMAGE_LOW, IMAGE_HIGH = 0x00400000, 0x00500000

# Set while a test file runs (see main()).
SESSION = None


class WineError(AssertionError):
    """The program or Wine did not behave as the test expected."""


def _die_with_parent():
    # Xvfb and wineserver must not outlive a test runner that was killed.
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except Exception:  # pragma: no cover - best effort only
        pass
    os.setsid()


def _run(args, env=None, timeout=COMMAND_TIMEOUT, cwd=None, check=True):
    """Runs a command to its end. Its output goes to files, not pipes: the
    first Wine program of a prefix starts Wine's background services, which
    inherit its output and would hold a pipe open for as long as they live."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen(args, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=err)
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise WineError("timed out after %ss: %s" % (timeout, " ".join(args)))
        out.seek(0)
        err.seek(0)
        done = subprocess.CompletedProcess(args, process.returncode, out.read(), err.read())
    if check and done.returncode != 0:
        raise WineError("%s failed (%d): %s" % (" ".join(args), done.returncode,
                                               done.stderr.decode(errors="replace")))
    return done


def _base_env(prefix):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "WINEDEBUG", "WINEARCH", "LC_ALL", "LANG"):
        env.pop(name, None)
    env["WINEPREFIX"] = prefix
    env["WINEDEBUG"] = "-all"
    # No Mono or Gecko installer prompts, and no menu entries on the Linux
    # side for the shortcuts an installer makes.
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d"
    return env


# --------------------------------------------------------------------------
# The template prefix

TEMPLATE_STAMP = "uninstaller-template-ready"
TEMPLATE_VERSION = "2"


def default_work_dir():
    return os.environ.get("UNINSTALLER_WINE_DIR",
                          os.path.join(SOURCE_DIR, "build", "wine-manual"))


def ensure_template(work_dir=None):
    """The template prefix, made once under a lock and reused afterwards:
    a booted 64-bit prefix (it runs 32-bit exes too), managed windows off
    (no 2 s wait as each box closes without a window manager), and no Z:
    drive, so nothing in a test reaches the Linux root."""
    work_dir = os.path.abspath(work_dir or default_work_dir())
    os.makedirs(work_dir, exist_ok=True)
    template = os.path.join(work_dir, "template")
    stamp = os.path.join(template, TEMPLATE_STAMP)
    with open(os.path.join(work_dir, "template.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(stamp):
            with open(stamp) as f:
                if f.read().strip() == TEMPLATE_VERSION:
                    return template
        shutil.rmtree(template, ignore_errors=True)
        env = _base_env(template)
        env["LC_ALL"] = "C.UTF-8"
        try:
            # Never with the current directory at the Linux root, even before Z: goes.
            _run(["wineboot", "-i"], env=env, timeout=300, cwd=work_dir)
            _run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                  "/t", "REG_SZ", "/d", "N", "/f"], env=env, cwd=work_dir)
            # The registry reaches the files only when the server ends.
            _run(["wineserver", "-w"], env=env, timeout=120, cwd=work_dir)
        finally:
            _run(["wineserver", "-k"], env=env, check=False)
        zdrive = os.path.join(template, "dosdevices", "z:")
        if os.path.lexists(zdrive):
            os.remove(zdrive)
        with open(stamp, "w") as f:
            f.write(TEMPLATE_VERSION + "\n")
        return template


_SHARED_SUFFIXES = (".dll", ".exe", ".nls", ".drv", ".sys", ".acm", ".ocx", ".cpl", ".tlb",
                    ".vxd", ".ds", ".ttf", ".ttc", ".fon", ".mui", ".msstyles")


def clone_prefix(template, target):
    """Copies the template. Wine's own binaries (over a gigabyte, never
    written) are hard links; everything else is a real copy."""
    def copy(source, dest):
        if source.lower().endswith(_SHARED_SUFFIXES):
            try:
                os.link(source, dest)
                return dest
            except OSError:
                pass
        return shutil.copy2(source, dest)

    shutil.copytree(template, target, symlinks=True, copy_function=copy,
                    ignore=lambda folder, names: [n for n in names
                                                  if n in ("wineserver", TEMPLATE_STAMP)])


# --------------------------------------------------------------------------
# Relay traces

class RelayArg:
    def __init__(self, value, text=None, truncated=False):
        self.value = value          # the argument as a number
        self.text = text            # the string it points to, as bytes, if Wine shows one
        self.truncated = truncated

    def __repr__(self):
        return "RelayArg(%#x, %r)" % (self.value, self.text)


class RelayCall:
    def __init__(self, thread, module, name, args, caller):
        self.thread = thread
        self.module = module
        self.name = name
        self.args = args
        self.caller = caller
        self.retval = None

    def __repr__(self):
        return "%s.%s(%s) = %r" % (self.module, self.name, self.args, self.retval)


_CALL = re.compile(r"^([0-9a-f]+):Call ([A-Za-z0-9_]+)\.([A-Za-z0-9_]+)\((.*)\) ret=([0-9a-f]+)$")
_RET = re.compile(r"^([0-9a-f]+):Ret  ([A-Za-z0-9_]+)\.([A-Za-z0-9_]+)\(\) retval=([0-9a-f]+)")


def _parse_string(text, i):
    """A C-escaped string as Wine's traces print it, starting after the
    opening quote. Returns (bytes, index after the closing quote)."""
    out = bytearray()
    while i < len(text):
        c = text[i]
        if c == '"':
            return bytes(out), i + 1
        if c == "\\" and i + 1 < len(text):
            e = text[i + 1]
            if e == "x":
                out.append(int(text[i + 2:i + 4], 16))
                i += 4
                continue
            out.append({"n": 10, "r": 13, "t": 9, "\\": 92, '"': 34}.get(e, ord(e)))
            i += 2
            continue
        out += c.encode("latin-1")
        i += 1
    raise ValueError("unterminated string in trace: %r" % text)


def parse_relay_args(text):
    args = []
    i = 0
    while i < len(text):
        m = re.match(r"([0-9a-fA-F]+)", text[i:])
        if not m:
            raise ValueError("cannot read trace arguments: %r" % text)
        value = int(m.group(1), 16)
        i += len(m.group(1))
        arg = RelayArg(value)
        if text.startswith(' "', i) or text.startswith(' L"', i):
            wide = text[i + 1] == "L"
            i += 3 if wide else 2
            raw, i = _parse_string(text, i)
            arg.text = raw
            if text.startswith("...", i):
                arg.truncated = True
                i += 3
        args.append(arg)
        if text.startswith(",", i):
            i += 1
    return args


def parse_relay(trace, from_image=True):
    """The calls in a relay trace, each with its return value. With
    from_image, only calls made by the exe's own code."""
    calls = []
    pending = {}
    for line in trace.decode("latin-1").splitlines():
        m = _CALL.match(line)
        if m:
            call = RelayCall(m.group(1), m.group(2).lower(), m.group(3),
                             parse_relay_args(m.group(4)), int(m.group(5), 16))
            pending.setdefault((call.thread, call.name), []).append(call)
            if not from_image or IMAGE_LOW <= call.caller < IMAGE_HIGH:
                calls.append(call)
            continue
        m = _RET.match(line)
        if m:
            stack = pending.get((m.group(1), m.group(3)))
            if stack:
                stack.pop().retval = int(m.group(4), 16)
    return calls


# --------------------------------------------------------------------------
# Message boxes

class Answer:
    """A box the run is expected to show, and the key that answers it:
    "Return" presses the default button (Yes or OK), "n" answers No.
    unicode: a box shown with MessageBoxW, its title given as text; its
    texts are then read as UTF-8 bytes, as the system holds them."""

    def __init__(self, title, key="Return", before=None, unicode=False):
        self.unicode = unicode
        if unicode:
            self.title = title
        else:
            self.title = title if isinstance(title, bytes) else title.encode("cp1252")
        self.key = key
        # Called once the box is on the screen, before it is answered: a test
        # can change the machine while the run waits for the user.
        self.before = before


class Box:
    """A message box as it was shown."""

    def __init__(self, title, window, unicode=False):
        self.title = title          # ANSI bytes; text for a MessageBoxW box
        self.window = window        # X window id
        self.unicode = unicode
        self.text = None            # ANSI bytes of the text; UTF-8 for MessageBoxW
        self.buttons = []           # ANSI texts of the buttons, in order
        self.button_ids = []        # their control ids (IDOK 1, IDYES 6, IDNO 7)
        self.owner = None           # the owner window, 0 for none
        self.icon_shown = False
        self.screenshot = None      # path of the PNG

    def __repr__(self):
        return "Box(%r, %r, %r)" % (self.title, self.text, self.buttons)


class RunResult:
    def __init__(self):
        self.exit_code = None
        self.boxes = []
        self.trace = b""
        self.stderr = b""
        self.seconds = 0.0

    def calls(self, name=None, from_image=True):
        """The relay trace's calls (run with relay=...), optionally one function's."""
        found = parse_relay(self.trace, from_image)
        return [c for c in found if name is None or c.name == name]


def _sanitize(text):
    return re.sub(r"[^\w.!-]+", "_", text, flags=re.UNICODE).strip("_")


# --------------------------------------------------------------------------
# The session

# The ANSI and OEM code pages Wine takes from each Unix locale the tests use.
CODE_PAGES = {
    "C.UTF-8": (1252, 437),
    "fr_FR.UTF-8": (1252, 850),
    "ja_JP.UTF-8": (932, 932),
    "zh_CN.UTF-8": (936, 936),
}


class WineSession:
    def __init__(self, name, exe=None, launcher=None, work_dir=None, locale="C.UTF-8",
                 artifacts=None, display=None, configurable_exe=None):
        self.name = _sanitize(name)
        # The plain exe, which the unconfigured tests run.
        self.exe = os.path.abspath(exe or os.environ.get(
            "UNINSTALLER_EXE", os.path.join(SOURCE_DIR, "build", "windows-i686", "Uninstall.exe")))
        # The configurable exe, the one every configured test configures (the
        # plain one carries no configuration and configure refuses it):
        # configurable/Uninstall.exe of the plain exe's build tree.
        self.configurable_exe = os.path.abspath(configurable_exe or os.environ.get(
            "UNINSTALLER_CONFIGURABLE_EXE",
            os.path.join(os.path.dirname(self.exe), "configurable", "Uninstall.exe")))
        self.launcher = os.path.abspath(launcher or os.environ.get(
            "UNINSTALLER_LAUNCHER",
            os.path.join(SOURCE_DIR, "build", "windows-i686-tests", "tests", "wine", "launcher.exe")))
        self.work_dir = os.path.abspath(work_dir or default_work_dir())
        self.locale = locale
        # Named after the exe's build tree too: the same test file may run at
        # the same time against another build of the exe.
        build = _sanitize(os.path.basename(os.path.dirname(self.exe)))
        self.artifacts = os.path.abspath(artifacts or os.path.join(
            self.work_dir, "artifacts", "%s-%s" % (self.name, build)))
        self.display = display      # an existing display to use instead of Xvfb
        self.prefix = None
        self.xvfb = None
        self.env = None
        self.codepage = "cp1252"
        self.oem_codepage = 850
        self._relay = None
        self._shots = 0
        self.installs = 0

    # -- life cycle

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.close()

    def start(self):
        for path in (self.exe, self.launcher):
            if not os.path.isfile(path):
                raise WineError("missing %s (build it with scripts/build.sh)" % path)
        template = ensure_template(self.work_dir)
        self.prefix = os.path.join(self.work_dir, "prefixes", "%s-%d" % (self.name, os.getpid()))
        shutil.rmtree(self.prefix, ignore_errors=True)
        os.makedirs(os.path.dirname(self.prefix), exist_ok=True)
        clone_prefix(template, self.prefix)
        os.makedirs(self.artifacts, exist_ok=True)
        self.env = _base_env(self.prefix)
        self.env["LC_ALL"] = self.locale
        self.env["DISPLAY"] = self.display or self._start_xvfb()
        # One server for the whole file; it ends 30 s after its last client.
        subprocess.Popen(["wineserver", "-p30"], env=self.env, preexec_fn=_die_with_parent,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).wait(timeout=30)
        self.write_file("C:\\tools\\launcher.exe", open(self.launcher, "rb").read())
        out = self.wine(["C:\\tools\\launcher.exe", "codepages"]).stdout.split()
        # A locale missing from the machine gives other code pages, and the
        # tests would check other bytes: the session fails before any test.
        pages = tuple(int(x) for x in out[:2])
        if self.locale in CODE_PAGES and pages != CODE_PAGES[self.locale]:
            raise WineError("locale %s gives code pages %s, not %s: is it generated?"
                            % (self.locale, pages, CODE_PAGES[self.locale]))
        self.codepage = "cp%d" % pages[0]
        self.oem_codepage = pages[1]

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), preexec_fn=_die_with_parent,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([read_end], [], [], max(left, 0))
            if not ready:
                raise WineError("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise WineError("Xvfb ended at start")
            number += chunk
        os.close(read_end)
        return ":" + number.decode().strip()

    def kill_wine(self):
        """Ends every process of the prefix."""
        if self.env:
            _run(["wineserver", "-k"], env=self.env, check=False, timeout=30)

    def close(self):
        self.kill_wine()
        if self.env:
            _run(["wineserver", "-w"], env=self.env, check=False, timeout=30)
        if self.xvfb:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait(timeout=10)
            self.xvfb = None
        if self.prefix and not os.environ.get("UNINSTALLER_KEEP_PREFIX"):
            shutil.rmtree(self.prefix, ignore_errors=True)

    # -- paths and files inside the prefix

    def host_path(self, windows_path):
        """C:\\x\\y as a path on this machine, inside the prefix's drive_c
        (or the folder of a drive that add_drive made)."""
        if isinstance(windows_path, bytes):
            windows_path = windows_path.decode(self.codepage)
        drive, rest = windows_path[:2], windows_path[2:]
        if drive.upper() == "C:":
            root = os.path.join(self.prefix, "drive_c")
        elif drive[1:] == ":" and os.path.isdir(self._drive_folder(drive)):
            root = self._drive_folder(drive)
        else:
            raise ValueError("only drive C: and added drives lie in the prefix: %r"
                             % windows_path)
        parts = [p for p in rest.split("\\") if p]
        return os.path.join(root, *parts)

    def _drive_folder(self, drive):
        return os.path.join(self.prefix, "drive_" + drive[0].lower())

    def add_drive(self, drive):
        """Another drive ("D:"): a folder of the prefix outside drive_c, named
        by a dosdevices link."""
        folder = self._drive_folder(drive)
        os.makedirs(folder, exist_ok=True)
        link = os.path.join(self.prefix, "dosdevices", drive.lower())
        if not os.path.lexists(link):
            os.symlink(os.path.relpath(folder, os.path.dirname(link)), link)

    def write_file(self, windows_path, data=b""):
        path = self.host_path(windows_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode(self.codepage))
        return path

    def read_file(self, windows_path):
        with open(self.host_path(windows_path), "rb") as f:
            return f.read()

    def exists(self, windows_path):
        return os.path.lexists(self.host_path(windows_path))

    def listing(self, windows_folder):
        """Every file and folder below a folder, relative, sorted."""
        root = self.host_path(windows_folder)
        found = []
        for folder, dirs, files in os.walk(root):
            rel = os.path.relpath(folder, root)
            for name in dirs + files:
                found.append(name if rel == "." else os.path.join(rel, name).replace("/", "\\"))
        return sorted(found)

    def remove_tree(self, windows_path):
        path = self.host_path(windows_path)
        if os.path.isdir(path) and not os.path.islink(path):
            for folder, dirs, files in os.walk(path):
                for name in dirs + files:
                    os.chmod(os.path.join(folder, name), 0o755)
            shutil.rmtree(path)
        elif os.path.lexists(path):
            os.remove(path)

    def helper(self, name):
        """A helper program of the tests (tests/wine/helpers, built beside the
        launcher; UNINSTALLER_NAME names another build) copied into the
        prefix once: its path there, C:\\tools\\NAME.exe."""
        windows = "C:\\tools\\%s.exe" % name
        if not self.exists(windows):
            source = os.environ.get("UNINSTALLER_" + name.upper(), os.path.join(
                os.path.dirname(self.launcher), name + ".exe"))
            with open(source, "rb") as f:
                self.write_file(windows, f.read())
        return windows

    # -- running things

    def wine(self, args, cwd="C:\\", timeout=COMMAND_TIMEOUT, check=True, env=None):
        """Runs a Wine command (wine reg ..., a helper exe) to its end."""
        return _run(["wine"] + list(args), env=env or self.env, cwd=self.host_path(cwd),
                    timeout=timeout, check=check)

    def reg(self, *args, check=True):
        """wine reg ...; a 32-bit program's view of the registry unless the
        arguments choose another."""
        args = list(args)
        if args and args[0].lower() in ("add", "delete", "query") and \
                not any(a.lower().startswith("/reg:") for a in args):
            args.append("/reg:32")
        return self.wine(["reg"] + args, check=check)

    @contextlib.contextmanager
    def held_open(self, windows_path, share_read=False):
        """Keeps a file open with share mode 0 (or, with share_read,
        FILE_SHARE_READ alone: it can be read and run, not deleted) by
        another process in the prefix for the duration of the with block."""
        with self._kept(["C:\\tools\\launcher.exe", "hold", windows_path],
                        ["read"] if share_read else [], b"held",
                        "could not hold %s open" % windows_path):
            yield

    @contextlib.contextmanager
    def running(self, program, dll=None):
        """Runs program (a copy of the run_program helper, wherever it lies),
        with dll (a full path) loaded when given, for the duration of the
        with block; the block gets a function that ends it sooner."""
        with self._kept([program], [dll] if dll else [], b"running",
                        "could not run %s" % program) as end:
            yield end

    @contextlib.contextmanager
    def _kept(self, before, after, ready_word, failure):
        """Starts wine BEFORE RELEASEFILE AFTER, waits for its line ready_word,
        and ends it by creating RELEASEFILE when the block ends or calls the
        function it gets."""
        release = "C:\\tools\\release-%d" % time.monotonic_ns()
        holder = subprocess.Popen(["wine"] + before + [release] + after,
                                  env=self.env, cwd=self.host_path("C:\\"),
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  preexec_fn=_die_with_parent)

        def end():
            if not self.exists(release):
                self.write_file(release, b"")
            try:
                holder.wait(timeout=COMMAND_TIMEOUT)
            except subprocess.TimeoutExpired:
                os.killpg(holder.pid, signal.SIGKILL)
                holder.wait(timeout=15)

        try:
            ready, _, _ = select.select([holder.stdout], [], [], COMMAND_TIMEOUT)
            if not ready or not holder.stdout.readline().startswith(ready_word):
                raise WineError("%s: %s" % (failure, holder.stderr.read().decode(errors="replace")
                                            if holder.poll() is not None else "no answer"))
            yield end
        finally:
            end()
            os.remove(self.host_path(release))
            holder.stdout.close()
            holder.stderr.close()

    def child_settings(self, directory=None, environment=None):
        """The launcher's variables for a program's current directory and
        added environment (see launcher.c)."""
        settings = {}
        if directory is not None:
            settings["LAUNCHER_CHILD_DIRECTORY"] = directory
        if environment:
            self.write_file("C:\\tools\\environment.txt", b"".join(
                (name + "=" + value).encode(self.codepage) + b"\r\n"
                for name, value in environment.items()))
            settings["LAUNCHER_CHILD_ENVIRONMENT"] = "C:\\tools\\environment.txt"
        return settings

    def set_relay(self, functions):
        """Chooses the functions that a run with relay=... traces."""
        value = ";".join(functions)
        if value != self._relay:
            self.wine(["reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayInclude",
                       "/t", "REG_SZ", "/d", value, "/f"])
            self._relay = value

    def run(self, command_line, boxes=(), cwd="C:\\", application=None, relay=None,
            timeout=RUN_TIMEOUT, label="run", answer_others=None, directory=None,
            environment=None, unicode=False):
        """Starts a program with exactly this command line (bytes, or text in
        the ANSI code page) through CreateProcessA, answers the expected boxes
        in their order and waits for its end. A box that does not come, an
        unexpected box, or a run that does not end fails with WineError.

        application: the program's path. Give it whenever the command line
        must reach the program unchanged: without it, Wine looks for the
        program in the command line and, when its path holds a blank, hands
        the program a command line with that path put in quotes.
        relay: functions to trace ("user32.MessageBoxA", ...), see RunResult.calls.
        answer_others: a key; boxes after the expected ones are then read,
        photographed and answered with it instead of failing the run.
        directory: the program's current directory, on any drive (Wine itself
        still starts in cwd, inside drive_c).
        environment: variables to add to what the program inherits, names
        such as "=C:" included.
        unicode: command line and application are text started through
        CreateProcessW, for a path that the ANSI code page cannot name.
        """
        env = {}
        if relay:
            self.set_relay(relay)
            env["LAUNCHER_CHILD_WINEDEBUG"] = "+relay"
        env.update(self.child_settings(directory, environment))
        exit_file = "C:\\tools\\exit-code.txt"
        if self.exists(exit_file):
            os.remove(self.host_path(exit_file))
        env["LAUNCHER_EXIT_FILE"] = exit_file

        result = RunResult()
        started = time.monotonic()
        deadline = started + timeout
        process = self.launch(command_line, application, cwd, label, env, unicode)
        try:
            for answer in boxes:
                box = self._wait_box(answer.title, process, min(deadline, time.monotonic()
                                                                + BOX_TIMEOUT),
                                     answer.unicode)
                self._read_box(box)
                box.screenshot = self.screenshot(box, label)
                result.boxes.append(box)
                if answer.before is not None:
                    answer.before()
                self._answer(box, answer.key)
            self._wait_end(process, deadline, answer_others, result, label)
        except BaseException:
            self.stop(process)
            raise
        result.exit_code = process.returncode
        # The whole code: Linux keeps 8 bits of the launcher's own.
        if self.exists(exit_file):
            result.exit_code = int(self.read_file(exit_file).split()[0])
        result.seconds = time.monotonic() - started
        with open(self.stderr_path(label), "rb") as f:
            result.stderr = f.read()
        if relay:
            result.trace = result.stderr
        if b"launcher:" in result.stderr:
            raise WineError(result.stderr.decode(errors="replace"))
        return result

    def stderr_path(self, label):
        """Where launch put the standard error of the run with this label."""
        return os.path.join(self.artifacts, _sanitize(label) + ".stderr")

    def launch(self, command_line, application=None, cwd="C:\\", label="run", env=None,
               unicode=False):
        """Starts a program through the launcher with exactly this command
        line (see run) and returns its process at once; its standard error
        goes to stderr_path(label). env: launcher variables to add to the
        session's. The caller waits for it, or ends it with stop."""
        encoding = "utf-8" if unicode else self.codepage
        if isinstance(command_line, str):
            command_line = command_line.encode(encoding)
        self.write_file("C:\\tools\\cmdline.txt", command_line)
        args = ["C:\\tools\\launcher.exe", "runw" if unicode else "run",
                "C:\\tools\\cmdline.txt"]
        if application is not None:
            if isinstance(application, str):
                application = application.encode(encoding)
            self.write_file("C:\\tools\\application.txt", application)
            args.append("C:\\tools\\application.txt")
        os.makedirs(self.artifacts, exist_ok=True)
        with open(self.stderr_path(label), "wb") as stderr:
            return subprocess.Popen(["wine"] + args, env=dict(self.env, **(env or {})),
                                    cwd=self.host_path(cwd), stdout=subprocess.DEVNULL,
                                    stderr=stderr, preexec_fn=_die_with_parent)

    def stop(self, process):
        """Ends a launched program and everything else of the prefix."""
        self.kill_wine()
        try:
            process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait(timeout=15)

    def visible_windows(self):
        """(id, title as text) of every mapped window with a title."""
        done = _run(["xdotool", "search", "--onlyvisible", "--name", "."], env=self.env,
                    check=False, timeout=15)
        found = []
        for line in done.stdout.split():
            name = _run(["xdotool", "getwindowname", line.decode()], env=self.env,
                        check=False, timeout=15)
            if name.returncode == 0:
                found.append((int(line), name.stdout.decode("utf-8", "replace").rstrip("\n")))
        return found

    def _wait_box(self, title, process, deadline, unicode=False):
        wanted = title if unicode else title.decode(self.codepage)
        while True:
            for window, name in self.visible_windows():
                if name == wanted:
                    return Box(title, window, unicode)
                raise WineError("expected the box %r, but %r came" % (wanted, name))
            if process.poll() is not None:
                raise WineError("the program ended (exit code %s) without showing %r"
                                % (process.returncode, wanted))
            if time.monotonic() > deadline:
                raise WineError("no box %r came" % wanted)
            time.sleep(0.1)

    def _read_box(self, box):
        self.write_file("C:\\tools\\title.txt",
                        box.title.encode("utf-8") if box.unicode else box.title)
        out = self.host_path("C:\\tools\\box.txt")
        if os.path.exists(out):
            os.remove(out)
        done = self.wine(["C:\\tools\\launcher.exe", "boxw" if box.unicode else "box",
                          "C:\\tools\\title.txt", "C:\\tools\\box.txt"], check=False)
        if done.returncode != 0:
            raise WineError("the box %r is on the display but not found in Wine" % box.title)
        unhex = lambda h: b"" if h == "-" else bytes.fromhex(h)
        with open(out) as f:
            lines = f.read().splitlines()
        for line in lines:
            fields = line.split(" ")
            if fields[0] == "box":
                box.owner = int(fields[1], 16)
            elif fields[0] == "child":
                control, kind, icon, text = int(fields[1]), fields[2], int(fields[4], 16), \
                    unhex(fields[5])
                if kind == "Button":
                    box.buttons.append(text)
                    box.button_ids.append(control)
                elif kind == "Static" and control == 0xFFFF:
                    box.text = text
                elif kind == "Static" and icon != 0:
                    box.icon_shown = True

    def screenshot(self, box, label="box"):
        """A PNG of the box (of the whole screen if the box cannot be taken alone)."""
        self._shots += 1
        title = box.title if box.unicode else box.title.decode(self.codepage)
        name = "%s-%02d-%s.png" % (_sanitize(label), self._shots, _sanitize(title))
        path = os.path.join(self.artifacts, name)
        for window in (str(box.window), "root"):
            done = _run(["import", "-display", self.env["DISPLAY"], "-window", window, path],
                        env=self.env, check=False, timeout=30)
            if done.returncode == 0 and os.path.exists(path):
                return path
        return None

    def press(self, window, key):
        """Presses a key (xdotool's name: "Return", "n") in a window."""
        # A key sent to the window (XSendEvent) leaves Wine with the key held
        # down once the box has gone, and that closes the next box at once;
        # real key events to the focused window do not.
        try:
            focused = _run(["xdotool", "windowfocus", "--sync", str(window)],
                           env=self.env, check=False, timeout=10).returncode == 0
        except WineError:
            focused = False
        if focused:
            _run(["xdotool", "key", key], env=self.env, timeout=10)
        else:
            _run(["xdotool", "key", "--window", str(window), key], env=self.env,
                 check=False, timeout=10)

    def _answer(self, box, key):
        self.press(box.window, key)
        deadline = time.monotonic() + CLOSE_TIMEOUT
        while any(window == box.window for window, _ in self.visible_windows()):
            if time.monotonic() > deadline:
                raise WineError("the box %r did not close on %s" % (box.title, key))
            time.sleep(0.1)

    def _wait_end(self, process, deadline, answer_others=None, result=None, label="run"):
        while process.poll() is None:
            for window, name in self.visible_windows():
                if answer_others is None:
                    raise WineError("unexpected box %r" % name)
                box = Box(name.encode(self.codepage, "replace"), window)
                self._read_box(box)
                box.screenshot = self.screenshot(box, label)
                result.boxes.append(box)
                self._answer(box, answer_others)
                break
            if time.monotonic() > deadline:
                raise WineError("the program did not end in time")
            time.sleep(0.1)


# --------------------------------------------------------------------------
# A demo install: what an installer leaves behind

DEMO_FOLDER = "C:\\Program Files\\Demo"
DEMO_FILES = ("Demo.exe", "Demo.hlp", "readme.txt", "Demo.ini")


class DemoInstall:
    def __init__(self, session, folder, files, log, log_path, uninstaller):
        self.session = session
        self.folder = folder            # C:\Program Files\Demo
        self.files = files              # full paths of the installed files
        self.log = log                  # the bytes of INSTALL.LOG
        self.log_path = log_path
        self.uninstaller = uninstaller  # full path of Uninstall.exe

    def command_line(self, arguments=b"", quoted=True):
        exe = self.uninstaller.encode(self.session.codepage)
        line = b'"' + exe + b'"' if quoted else exe
        if arguments:
            line += b" " + (arguments if isinstance(arguments, bytes)
                            else arguments.encode(self.session.codepage))
        return line

    def run(self, arguments=b"", quoted=True, **kwargs):
        """Runs this install's Uninstall.exe as a shortcut or the system's
        list of programs would: its quoted path, then the arguments."""
        return self.session.run(self.command_line(arguments, quoted),
                                application=self.uninstaller, **kwargs)

    def remaining(self):
        return self.session.listing(self.folder)


def install_demo(session, folder=None, files=DEMO_FILES, log=None, with_log=True,
                 uninstaller_name="Uninstall.exe"):
    """Lays out an installed program: its files, INSTALL.LOG listing them
    (the main exe first, CR LF line ends) and Uninstall.exe, all in folder.
    log: the log's bytes, to give another content.
    uninstaller_name: the name the uninstaller is installed under.

    Without a folder, each install of the session gets a folder of its own
    (C:\\Program Files\\Demo, then Demo 2, ...), so that what one run leaves
    running in the background cannot touch the next test's files."""
    if folder is None:
        session.installs += 1
        folder = DEMO_FOLDER + ("" if session.installs == 1 else " %d" % session.installs)
    session.remove_tree(folder)
    paths = []
    for name in files:
        path = folder + "\\" + name
        session.write_file(path, ("content of %s\r\n" % name).encode())
        paths.append(path)
    if log is None:
        log = b"".join(p.encode(session.codepage) + b"\r\n" for p in paths)
    log_path = folder + "\\INSTALL.LOG"
    if with_log:
        session.write_file(log_path, log)
    uninstaller = folder + "\\" + uninstaller_name
    with open(session.exe, "rb") as f:
        session.write_file(uninstaller, f.read())
    return DemoInstall(session, folder, paths, log, log_path, uninstaller)


# --------------------------------------------------------------------------
# Test files

class WineTestCase(unittest.TestCase):
    """Base of the Wine tests: self.wine is the test file's session."""

    @property
    def wine(self):
        return SESSION

    def install(self, **kwargs):
        return install_demo(SESSION, **kwargs)

    def assertBox(self, box, title, text, buttons):
        """The box's title and text as ANSI bytes, its buttons by control id
        (IDOK 1, IDYES 6, IDNO 7), no owner window and no icon."""
        self.assertEqual(box.title, title)
        self.assertEqual(box.text, text)
        self.assertEqual(box.button_ids, list(buttons))
        self.assertEqual(box.owner, 0)
        self.assertFalse(box.icon_shown)


def main(locale="C.UTF-8"):
    """Runs the calling test file's tests in one session."""
    global SESSION
    name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    with WineSession(name, locale=locale) as session:
        SESSION = session
        program = unittest.main(module="__main__", exit=False, verbosity=2)
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    if sys.argv[1:] == ["--template"]:
        print(ensure_template())
    else:
        print("usage: winetest.py --template", file=sys.stderr)
        sys.exit(2)
