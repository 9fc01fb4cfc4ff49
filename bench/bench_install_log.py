#!/usr/bin/env python3
"""How long install-log check takes on large logs, and how much memory: the
logs are made once (seeded) in the work folder, each is checked with the
text report and with --tsv, written to /dev/null, and the fastest of the
runs and the largest resident size are kept. Prints a Markdown table; then
the memory of the path table: logs of 1, 2, 4 and 8 million distinct short
paths (--paths), checked with the text report, the peak and the bytes per
distinct path.

  bench_install_log.py INSTALL_LOG WORK_DIR [--repeat N] [--only NAME,...]
                       [--uninstaller EXE] [--paths 1,2,4,8]

--only takes the names of LOGS and "paths". With --uninstaller, check
predicts for that exe (one configured to remove emptied folders follows the
folders below the install folder too).
"""

import argparse
import os
import random
import resource
import sys
import time

from bench import INSTALL_DIR_WIN

FOLDER = INSTALL_DIR_WIN.encode("cp1252")
# The typical log's words (its own list: the log and the figures measured on
# it stay as they are).
WORDS = [b"textures", b"rock", b"cliff", b"normal", b"locale", b"francais", b"sounds",
         b"ambient", b"forest", b"shaders", b"terrain", b"models", b"props", b"barrel"]


def write_random(path, size):
    rng = random.Random(20261221)
    with open(path, "wb") as f:
        left = size
        while left:
            chunk = min(left, 1 << 24)
            f.write(rng.randbytes(chunk))
            left -= chunk


def write_lines(path, lines):
    with open(path, "wb") as f:
        batch = []
        for line in lines:
            batch.append(line)
            if len(batch) == 100000:
                f.write(b"".join(batch))
                batch = []
        f.write(b"".join(batch))


def short_lines(count):
    yield FOLDER + b"\\Brumalis.exe\r\n"
    for i in range(count):
        yield b"C:\\Program Files\\Demo\\f%08d.txt\r\n" % i


def typical_lines(size):
    """Paths of 74 to 97 bytes, 85 on average, as an installed program's data
    files."""
    rng = random.Random(20261221)
    yield FOLDER + b"\\Brumalis.exe\r\n"
    written, i = 0, 0
    while written < size:
        name = b"_".join(rng.sample(WORDS, 3)) + b"_%05d.%s" % (i, rng.choice([b"dds", b"lng", b"ogg"]))
        sub = rng.choice([b"", b"\\data", b"\\data\\levels"])
        line = FOLDER + sub + b"\\" + name + b"\r\n"
        written += len(line)
        i += 1
        yield line


def long_lines(count, length):
    yield FOLDER + b"\\Brumalis.exe\r\n"
    for i in range(count):
        stem = FOLDER + b"\\%08d_" % i
        yield stem + b"x" * (length - len(stem)) + b"\r\n"


LOGS = [
    # name, file, what, maker
    ("random", "random-1g.bin", "1 GB of random bytes",
     lambda path: write_random(path, 1 << 30)),
    ("short", "short-10m.log", "10 million short paths, each its own file",
     lambda path: write_lines(path, short_lines(10_000_000))),
    ("typical", "typical-100m.log", "100 MB of paths of 74 to 97 bytes",
     lambda path: write_lines(path, typical_lines(100 << 20))),
    ("long", "long-1m.log", "1 million lines of 300 bytes, each cut",
     lambda path: write_lines(path, long_lines(1_000_000, 300))),
]


def run(tool, log, tsv, uninstaller=None):
    arguments = [tool, "check", log, "--install-folder", FOLDER.decode("cp1252")]
    if tsv:
        arguments.append("--tsv")
    if uninstaller:
        arguments += ["--uninstaller", uninstaller]
    devnull = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    started = time.monotonic()
    pid = os.posix_spawn(tool, arguments, os.environ, file_actions=devnull)
    # The tool's own peak (VmHWM), read while it runs: the rusage of a
    # child counts the memory of the process that started it too.
    peak = 0
    while True:
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done:
            break
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]) * 1024)
        except OSError:
            pass
        time.sleep(0.005)
    wall = time.monotonic() - started
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):
        raise SystemExit("%s ended with %d" % (" ".join(arguments), code))
    return wall, usage.ru_utime + usage.ru_stime, peak


def paths_table(options):
    """The peak memory for logs of N million distinct paths."""
    rows = ["| distinct paths | log size (MB) | wall (s) | peak memory (MB) | bytes per path |",
            "|---:|---:|---:|---:|---:|"]
    for millions in [int(m) for m in options.paths.split(",") if m]:
        path = os.path.join(options.work_dir, "paths-%dm.log" % millions)
        if not os.path.exists(path):
            print("bench: making %s" % path, file=sys.stderr)
            write_lines(path + ".part", short_lines(millions * 1_000_000))
            os.rename(path + ".part", path)
        runs = [run(options.tool, path, False, options.uninstaller) for _ in range(options.repeat)]
        peak = max(r[2] for r in runs)
        rows.append("| %d,000,000 | %.0f | %.2f | %.1f | %.1f |" % (
            millions, os.path.getsize(path) / 1e6, min(r[0] for r in runs), peak / 1e6,
            peak / (millions * 1e6)))
        print(rows[-1], file=sys.stderr)
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("work_dir")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--only", default="")
    parser.add_argument("--markdown")
    parser.add_argument("--uninstaller")
    parser.add_argument("--paths", default="1,2,4,8")
    options = parser.parse_args()
    os.makedirs(options.work_dir, exist_ok=True)
    only = set(filter(None, options.only.split(",")))

    rows = []
    if not only or only - {"paths"}:
        rows = ["| log | size (MB) | LF bytes | report | wall (s) | CPU (s) | s per 100 MB | peak memory (MB) |",
                "|---|---:|---:|---|---:|---:|---:|---:|"]
    for name, file_name, what, make in LOGS:
        if only and name not in only:
            continue
        path = os.path.join(options.work_dir, file_name)
        if not os.path.exists(path):
            print("bench: making %s (%s)" % (path, what), file=sys.stderr)
            make(path + ".part")
            os.rename(path + ".part", path)
        size = os.path.getsize(path)
        with open(path, "rb") as f:
            lines = sum(chunk.count(b"\n") for chunk in iter(lambda: f.read(1 << 24), b""))
        for tsv in (False, True):
            runs = [run(options.tool, path, tsv, options.uninstaller) for _ in range(options.repeat)]
            wall = min(r[0] for r in runs)
            cpu = min(r[1] for r in runs)
            memory = max(r[2] for r in runs)
            rows.append("| %s | %.0f | %s | %s | %.2f | %.2f | %.2f | %.0f |" % (
                what, size / 1e6, "{:,}".format(lines),
                ("--tsv" if tsv else "text") + (", --uninstaller" if options.uninstaller else ""),
                wall, cpu,
                wall / (size / 1e8), memory / 1e6))
            print(rows[-1], file=sys.stderr)
    if not only or "paths" in only:
        rows += [""] + paths_table(options)
    table = "\n".join(rows) + "\n"
    print(table)
    if options.markdown:
        with open(options.markdown, "w") as f:
            f.write(table)


if __name__ == "__main__":
    main()
