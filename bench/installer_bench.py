"""Benchmark of installers made with the NSIS include, under Wine.

For each size N it builds, with makensis, an installer of N files (the main
file and N - 1 data files in a subfolder, realistic names), and one of the
next version that keeps every second file, and measures the wall time of:

  - a fresh silent install of N files;
  - the next version installed over it (half the files, the other half's
    lines carried from the earlier log);
  - the next version with ${UninstallerRemovePrevious}, over the first one:
    the earlier uninstaller runs to its end (its removal script included),
    then the fresh install of half the files;
  - the quiet uninstall of what that upgrade left, as the installed-programs
    list starts it, until Uninstall.exe, the folder and the script are gone.

Each case runs in a Wine prefix of the tests' harness (tests/wine/winetest.py).
Usage: installer_bench.py [--sizes 100,1000,3000] [--repeat 3] [--markdown FILE]
Python 3 standard library only.
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "wine"))
import winetest  # noqa: E402
import installer_e2e as e2e  # noqa: E402

FOLDER = "C:\\Program Files\\Quevarin\\Brumalis Studio"
KEY = ['UNINSTALLER_KEY_NAME "Brumalis"']


def payload(count, step=1, content=b"1.0"):
    files = [("Brumalis.exe", content)]
    files += [("data\\textures\\textures_rock_cliff_%05d_normal.dds" % i, content)
              for i in range(1, count, step)]
    return files


def timed(action):
    started = time.monotonic()
    result = action()
    return time.monotonic() - started, result


def measure(session, count):
    first = e2e.build_installer(session, payload(count), "Brumalis", defines=KEY)
    second = e2e.build_installer(session, payload(count, 2, b"1.1"), "Brumalis", defines=KEY)
    replacing = e2e.build_installer(session, payload(count, 2, b"1.1"), "Brumalis", defines=KEY,
                                    before=["${UninstallerRemovePrevious}"])
    times = {}

    class Quiet:
        """What assert_quiet_uninstall needs of a test case."""
        wine = session

        @staticmethod
        def assertEqual(a, b, message=None):
            if a != b:
                raise winetest.WineError("%r != %r %s" % (a, b, message or ""))

    def install(setup, label):
        seconds, code = timed(lambda: e2e.run_installer(session, setup, FOLDER, label))
        if code != 0:
            raise winetest.WineError("%s ended with %d" % (label, code))
        return seconds

    times["fresh"] = install(first, "fresh")
    times["over"] = install(second, "over")
    demo = e2e.installed(session, FOLDER, [f for f, _ in payload(count)])
    e2e.assert_quiet_uninstall(Quiet, "Brumalis", demo)
    install(first, "again")
    times["replacing"] = install(replacing, "replacing")
    demo = e2e.installed(session, FOLDER, [f for f, _ in payload(count, 2)])
    times["uninstall"], _ = timed(lambda: e2e.assert_quiet_uninstall(Quiet, "Brumalis", demo))
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", default="100,1000,3000")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--markdown")
    options = parser.parse_args()
    rows = ["| files | fresh install (s) | next version over it (s) | with RemovePrevious (s) "
            "| quiet uninstall (s) |", "|---:|---:|---:|---:|---:|"]
    with winetest.WineSession("installer-bench") as session:
        for count in (int(size) for size in options.sizes.split(",")):
            runs = [measure(session, count) for _ in range(options.repeat)]
            cells = []
            for case in ("fresh", "over", "replacing", "uninstall"):
                values = [run[case] for run in runs]
                cells.append("%.2f (%.2f)" % (statistics.median(values), min(values)))
            rows.append("| %d | %s |" % (count, " | ".join(cells)))
            print(rows[-1], flush=True)
    table = "\n".join(rows) + "\n"
    print(table)
    if options.markdown:
        with open(options.markdown, "w") as f:
            f.write(table)


if __name__ == "__main__":
    main()
