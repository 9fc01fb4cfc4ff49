"""Benchmark of Uninstall.exe under Wine against the floor program.

For each log size (number of logged files) it lays out an install folder of
that many files with realistic path lengths in a Wine prefix kept under the
bench folder, runs `wine Uninstall.exe /S` (no boxes) and measures:

  - the wall time of the run, from the start of `wine` to the exit of the
    uninstaller's process, and that process's own processor time;
  - the same for the floor program (bench/floor.c: the same deletions after a
    single buffered read of the log) on an identical folder;
  - once the uninstaller has exited: the time until its exe, its folder and
    the removal script are gone, and the processor time of every process
    that ends in that window (the script's command interpreter and whatever
    Wine starts with it), reaped here as their subreaper, plus the
    wineserver's share.

One persistent wineserver (wineserver -p, in the foreground as our child)
serves every run, so no run pays for starting Wine's server and services.

Usage: bench.py UNINSTALL_EXE FLOOR_EXE WORK_DIR [--sizes 1000,10000,100000]
       [--repeat 3] [--markdown FILE]
Python 3 standard library only.
"""

import argparse
import ctypes
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")

INSTALL_DIR_WIN = r"C:\Program Files (x86)\Quevarin\Brumalis Studio"
INSTALL_DIR_REL = os.path.join("Program Files (x86)", "Quevarin", "Brumalis Studio")
MAIN_FILE = "Brumalis Studio.exe"
REMOVAL_TIMEOUT = 30.0   # seconds the exe and folder may take to go after the exit
RUN_TIMEOUT = 900.0      # one run of either program
SCRIPT_PROCESSES = ("cmd.exe", "conhost.exe", "ping.exe", "uninstall.exe")

# Words that make up the file names of a typical installed program.
_AREAS = ["data", "textures", "sounds", "locale", "plugins", "help", "samples", "fonts",
          "templates", "shaders", "presets", "models", "scripts", "brushes", "themes"]
_WORDS = ["terrain", "rock", "cliff", "water", "ambient", "forest", "interface", "button",
          "hover", "pressed", "dialog", "toolbar", "palette", "gradient", "normal", "diffuse",
          "specular", "shadow", "cursor", "layer", "export", "import", "preview", "thumbnail",
          "default", "classic", "modern", "dark", "light", "francais", "english", "deutsch",
          "espanol", "italiano", "readme", "license", "changelog", "tutorial", "chapter"]
_EXTENSIONS = [".dll", ".dat", ".png", ".dds", ".wav", ".ogg", ".txt", ".chm", ".xml",
               ".ini", ".ttf", ".lng", ".fx", ".pak", ".html"]


def file_names(count, seed=20240601):
    """count distinct file names, the first being the program's main file;
    with the install folder in front the paths are 66 to 105 bytes long, 83
    on average (for 100,000 files)."""
    rng = random.Random(seed)
    names = [MAIN_FILE]
    for index in range(1, count):
        parts = [rng.choice(_AREAS)]
        for _ in range(rng.randint(1, 4)):
            parts.append(rng.choice(_WORDS))
        parts.append("%05d" % index)
        name = "_".join(parts) + rng.choice(_EXTENSIONS)
        names.append(name[-75:])
    return names


class Prefix:
    def __init__(self, work_dir):
        self.path = os.path.join(work_dir, "prefix")
        self.drive_c = os.path.join(self.path, "drive_c")
        self.env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "WINEDEBUG", "WINEARCH", "LANG", "LC_ALL"):
            self.env.pop(name, None)
        self.env.update(WINEPREFIX=self.path, WINEDEBUG="-all", LC_ALL="C.UTF-8",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.server = None
        self.reaped = []   # (pid, name, user seconds, system seconds, when)

    def create(self):
        if os.path.exists(os.path.join(self.path, "system.reg")):
            return
        print("bench: creating the Wine prefix %s" % self.path, flush=True)
        subprocess.run(["wineboot", "-i"], env=self.env, check=True, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, check=True, timeout=120)

    def start_server(self):
        self.server = subprocess.Popen(["wineserver", "-p", "-f"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Wine's services start with the first program and then stay.
        subprocess.run(["wine", "cmd", "/c", "exit"], env=self.env, cwd=self.drive_c,
                       timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.reap()

    def stop_server(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        if self.server:
            try:
                self.server.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.server.kill()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            self.reap()
            try:
                os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOHANG | os.WNOWAIT)
            except ChildProcessError:
                break
            time.sleep(0.05)

    def server_cpu(self):
        """The wineserver's processor time so far, in seconds (10 ms steps)."""
        with open("/proc/%d/stat" % self.server.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS

    def reap(self, keep=()):
        """Collects every ended descendant that reached us as subreaper, with
        its name and processor time. Processes whose pid is in keep are left
        for their own wait."""
        while True:
            try:
                info = os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOHANG | os.WNOWAIT)
            except ChildProcessError:
                return
            if info is None:
                return
            if info.si_pid in keep or (self.server and info.si_pid == self.server.pid):
                return
            try:
                with open("/proc/%d/comm" % info.si_pid) as f:
                    name = f.read().strip()
            except OSError:
                name = "?"
            _, _, usage = os.wait4(info.si_pid, 0)
            self.reaped.append((info.si_pid, name, usage.ru_utime, usage.ru_stime,
                                time.perf_counter()))


def lay_out(prefix, names):
    folder = os.path.join(prefix.drive_c, INSTALL_DIR_REL)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name in names:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"x")
    log = "".join("%s\\%s\r\n" % (INSTALL_DIR_WIN, name) for name in names)
    data = log.encode("ascii")
    with open(os.path.join(folder, "INSTALL.LOG"), "wb") as f:
        f.write(data)
    return folder, len(data)


def run_program(prefix, exe_source, exe_name, names, removal_expected=False):
    """Lays out the folder, runs the program with /S and measures it, and
    its self-removal when removal_expected."""
    folder, log_bytes = lay_out(prefix, names)
    exe = os.path.join(folder, exe_name)
    shutil.copyfile(exe_source, exe)
    script = os.path.join(prefix.drive_c, "DelUS.bat")
    if os.path.exists(script):
        os.remove(script)
    prefix.reap()
    prefix.reaped = []

    server_before = prefix.server_cpu()
    start = time.perf_counter()
    process = subprocess.Popen(["wine", INSTALL_DIR_WIN + "\\" + exe_name, "/S"],
                               env=prefix.env, cwd=prefix.drive_c,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = start + RUN_TIMEOUT
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            break
        if time.perf_counter() > deadline:
            process.kill()
            raise RuntimeError("%s did not end within %ss" % (exe_name, RUN_TIMEOUT))
        prefix.reap(keep=(process.pid,))
        time.sleep(0.002)
    exited = time.perf_counter()
    process.returncode = os.waitstatus_to_exitcode(status)
    server_at_exit = prefix.server_cpu()
    removal = wait_for_removal(prefix, folder, exe, script, exited) if removal_expected else None

    # Counted only now: with the removal script the folder may be gone already,
    # which it can only be once every file in it is.
    left = [n for n in names if os.path.exists(os.path.join(folder, n))]
    result = {
        "wall": exited - start,
        "cpu": usage.ru_utime + usage.ru_stime,
        "server_cpu": server_at_exit - server_before,
        "exit": process.returncode,
        "log_bytes": log_bytes,
        "left": len(left),
        "log_left": os.path.exists(os.path.join(folder, "INSTALL.LOG")),
    }
    return result, removal, folder, script


def wait_for_removal(prefix, folder, exe, script, start):
    """After the uninstaller's exit (at start): the time until its exe, the
    install folder and the script are gone, and the processor time of the
    processes that end meanwhile. None when they do not go within
    REMOVAL_TIMEOUT."""
    server_before = prefix.server_cpu()
    gone = None
    while time.perf_counter() - start < REMOVAL_TIMEOUT:
        prefix.reap()
        if gone is None and not (os.path.exists(exe) or os.path.exists(folder)):
            gone = time.perf_counter() - start
        if gone is not None and not os.path.exists(script):
            break
        time.sleep(0.001)
    all_gone = time.perf_counter() - start
    # The interpreter ends right after deleting its script.
    settle = time.perf_counter() + 5
    while time.perf_counter() < settle and not prefix.reaped:
        prefix.reap()
        time.sleep(0.005)
    time.sleep(0.2)
    prefix.reap()
    server_cpu = prefix.server_cpu() - server_before
    if gone is None:
        return None
    processes = {}
    for _, name, user, system, _ in prefix.reaped:
        processes[name] = processes.get(name, 0.0) + user + system
    # The script's own processes: the interpreter, its console host, and the
    # short-lived fork that starts them (named after the uninstaller). Wine's
    # services that happen to end meanwhile (explorer.exe) do not count.
    script_cpu = sum(cpu for name, cpu in processes.items() if name.lower() in SCRIPT_PROCESSES)
    return {"gone": gone, "script_gone": all_gone, "cpu": script_cpu,
            "processes": processes, "server_cpu": server_cpu}


def command_interpreter_start(prefix, repeat=3):
    """Processor time of starting and ending Wine's cmd with nothing to do
    (`wine cmd /c exit`), its console host included: what any script costs
    before its first line. Median of repeat runs, in seconds."""
    costs = []
    for _ in range(repeat):
        prefix.reap()
        prefix.reaped = []
        process = subprocess.Popen(["wine", "cmd", "/c", "exit"], env=prefix.env,
                                   cwd=prefix.drive_c, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        _, _, usage = os.wait4(process.pid, 0)
        process.returncode = 0
        time.sleep(0.5)
        prefix.reap()
        costs.append(usage.ru_utime + usage.ru_stime +
                     sum(user + system for _, _, user, system, _ in prefix.reaped))
    return median(costs)


def held_exe(prefix, uninstaller, holder, hold_seconds=90):
    """What the removal script costs when its exe cannot be deleted: a small
    install whose Uninstall.exe another program (holder.exe) holds open,
    sharing reading alone, for longer than the script tries. Returns the
    seconds from the exe's exit until the script has given up and deleted
    itself, and the processor time of the script's processes (cmd, its
    console host, the pings it waits with) and of the wineserver meanwhile."""
    names = file_names(10)
    folder, _ = lay_out(prefix, names)
    exe = os.path.join(folder, "Uninstall.exe")
    shutil.copyfile(uninstaller, exe)
    script = os.path.join(prefix.drive_c, "DelUS.bat")
    if os.path.exists(script):
        os.remove(script)
    exe_win = INSTALL_DIR_WIN + "\\Uninstall.exe"
    # Wine quotes the path, which holds blanks, on the holder's command line.
    holding = subprocess.Popen(["wine", holder, exe_win, str(hold_seconds * 1000)],
                               env=prefix.env, cwd=prefix.drive_c, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    time.sleep(2.0)
    prefix.reap(keep=(holding.pid,))
    prefix.reaped = []
    process = subprocess.Popen(["wine", exe_win, "/S"], env=prefix.env, cwd=prefix.drive_c,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.wait4(process.pid, 0)
    process.returncode = 0
    exited = time.perf_counter()
    server_before = prefix.server_cpu()
    gave_up = None
    while time.perf_counter() - exited < hold_seconds - 5:
        prefix.reap(keep=(holding.pid,))
        if not os.path.exists(script):
            gave_up = time.perf_counter() - exited
            break
        time.sleep(0.01)
    time.sleep(1.0)
    prefix.reap(keep=(holding.pid,))
    server_cpu = prefix.server_cpu() - server_before
    kept = os.path.exists(exe)
    held = holding.poll() is None
    ended_with = holding.returncode
    holding.kill()
    try:
        os.wait4(holding.pid, 0)
    except ChildProcessError:
        pass
    holding.returncode = 0
    time.sleep(0.5)
    prefix.reap()
    shutil.rmtree(folder, ignore_errors=True)
    if not held:
        raise RuntimeError("holder.exe could not hold the exe (it ended with %r)" % ended_with)
    if gave_up is None:
        raise RuntimeError("the removal script did not give up on a held exe")
    if not kept:
        raise RuntimeError("the held exe was deleted")
    cpu = sum(user + system for _, name, user, system, _ in prefix.reaped
              if name.lower() in SCRIPT_PROCESSES)
    return {"gave_up": gave_up, "cpu": cpu, "server_cpu": server_cpu}


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("uninstaller")
    parser.add_argument("floor")
    parser.add_argument("work_dir")
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--markdown")
    parser.add_argument("--holder", help="holder.exe, to measure the script on an exe held open")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]

    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("bench: cannot become a subreaper")

    os.makedirs(args.work_dir, exist_ok=True)
    # Measured copies: a rebuild during the run changes nothing. Wine runs in
    # the prefix's drive_c, where relative paths would name nothing.
    if args.holder:
        args.holder = os.path.abspath(args.holder)
    for name in ("uninstaller", "floor"):
        copy = os.path.join(args.work_dir, "measured-%s.exe" % name)
        shutil.copyfile(getattr(args, name), copy)
        setattr(args, name, copy)
    prefix = Prefix(os.path.abspath(args.work_dir))
    prefix.create()
    prefix.start_server()
    rows = []
    removal_works = True
    try:
        # A first run of each, not counted: Wine maps its DLLs into the cache.
        for exe in (args.floor, args.uninstaller):
            _, _, folder, _ = run_program(prefix, exe, os.path.basename(exe), file_names(10))
            time.sleep(1)
            shutil.rmtree(folder, ignore_errors=True)
        cmd_start = command_interpreter_start(prefix)
        holds = []
        if args.holder:
            for _ in range(3):
                holds.append(held_exe(prefix, args.uninstaller, args.holder))
                print("bench: a held exe: the script gave up %.1f s after the exit: %.3f s of "
                      "processor time, wineserver %.3f s" % (
                          holds[-1]["gave_up"], holds[-1]["cpu"], holds[-1]["server_cpu"]),
                      flush=True)
        for count in sizes:
            names = file_names(count)
            real, floor, removal = [], [], []
            for rep in range(args.repeat):
                result, _, folder, script = run_program(prefix, args.floor, "floor.exe", names)
                shutil.rmtree(folder, ignore_errors=True)
                floor.append(result)
                result, measured, folder, script = run_program(
                    prefix, args.uninstaller, "Uninstall.exe", names, removal_works)
                real.append(result)
                if removal_works:
                    if measured is None:
                        removal_works = False
                        print("bench: the exe and its folder were still there %ss after the "
                              "exit: no self-removal measured" % REMOVAL_TIMEOUT, flush=True)
                    else:
                        removal.append(measured)
                shutil.rmtree(folder, ignore_errors=True)
                if os.path.exists(script):
                    os.remove(script)
                print("bench: %d files, run %d: Uninstall.exe %.3f s (cpu %.3f, left %d), "
                      "floor %.3f s (cpu %.3f, left %d)%s" % (
                          count, rep + 1, real[-1]["wall"], real[-1]["cpu"], real[-1]["left"],
                          floor[-1]["wall"], floor[-1]["cpu"], floor[-1]["left"],
                          ("; gone %.3f s after exit, script cpu %.3f s %s, wineserver %.2f s"
                           % (removal[-1]["gone"], removal[-1]["cpu"],
                              removal[-1]["processes"], removal[-1]["server_cpu"])
                           if removal and len(removal) == rep + 1 else "")), flush=True)
                if real[-1]["left"] or floor[-1]["left"] or real[-1]["log_left"]:
                    raise RuntimeError("files were left after a run: %r %r" % (real[-1], floor[-1]))
            rows.append((count, real, floor, removal))
    finally:
        prefix.stop_server()

    lines = [
        "| files | log bytes | Uninstall.exe wall (s) | its CPU (s) | wineserver CPU (s) "
        "| floor wall (s) | its CPU (s) | wineserver CPU (s) | ratio of walls "
        "| gone after exit (s) | script CPU (s) | wineserver CPU meanwhile (s) |",
        "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for count, real, floor, removal in rows:
        real_wall = median([r["wall"] for r in real])
        floor_wall = median([r["wall"] for r in floor])
        lines.append("| %d | %d | %.3f (%.3f) | %.3f | %.3f | %.3f (%.3f) | %.3f | %.3f | %.2f (%.2f) "
                     "| %s | %s | %s |" % (
            count, real[0]["log_bytes"], real_wall, min(r["wall"] for r in real),
            median([r["cpu"] for r in real]),
            median([r["server_cpu"] for r in real]), floor_wall, min(r["wall"] for r in floor),
            median([r["cpu"] for r in floor]), median([r["server_cpu"] for r in floor]),
            real_wall / floor_wall,
            min(r["wall"] for r in real) / min(r["wall"] for r in floor),
            "%.3f" % median([m["gone"] for m in removal]) if removal else "n/a",
            "%.3f" % median([m["cpu"] for m in removal]) if removal else "n/a",
            "%.2f" % median([m["server_cpu"] for m in removal]) if removal else "n/a"))
    lines.append("")
    lines.append("Medians of %d runs each; in brackets the fastest run (and the ratio of the "
                 "fastest runs)." % args.repeat)
    if len(rows) > 1:
        lines.append("")
        lines.append("Growth (median wall time, per file, between consecutive sizes):")
        lines.append("")
        for (n1, r1, f1, _), (n2, r2, f2, _) in zip(rows, rows[1:]):
            dr = median([r["wall"] for r in r2]) - median([r["wall"] for r in r1])
            df = median([r["wall"] for r in f2]) - median([r["wall"] for r in f1])
            db = r2[0]["log_bytes"] - r1[0]["log_bytes"]
            cpu = lambda runs: median([r["cpu"] + r["server_cpu"] for r in runs])
            dcr = cpu(r2) - cpu(r1)
            dcf = cpu(f2) - cpu(f1)
            lines.append("- %d to %d files: Uninstall.exe %.0f us per file, "
                         "floor %.0f us per file; time x%.2f for x%.0f files; "
                         "processor time (process and wineserver) %.0f us per file against "
                         "%.0f us for the floor, %.2f us per log byte more" % (
                             n1, n2, dr / (n2 - n1) * 1e6, df / (n2 - n1) * 1e6,
                             median([r["wall"] for r in r2]) / median([r["wall"] for r in r1]),
                             n2 / n1, dcr / (n2 - n1) * 1e6, dcf / (n2 - n1) * 1e6,
                             (dcr - dcf) / db * 1e6))
    lines.append("")
    lines.append("Starting and ending Wine's cmd with nothing to do (`wine cmd /c exit`) "
                 "costs %.3f s of processor time." % cmd_start)
    if holds:
        gave_up = median([m["gave_up"] for m in holds])
        cpu = median([m["cpu"] for m in holds])
        server = median([m["server_cpu"] for m in holds])
        lines.append("")
        lines.append("An exe that another program holds: the script gives up %.1f s after the "
                     "exit (median of %d) and deletes itself; meanwhile its processes (cmd, its "
                     "console host, the pings it waits with) use %.3f s of processor time and "
                     "the wineserver %.3f s: %.1f %% of one processor over the wait." % (
                         gave_up, len(holds), cpu, server, 100.0 * (cpu + server) / gave_up))
    table = "\n".join(lines)
    print(table)
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(table + "\n")


if __name__ == "__main__":
    main()
