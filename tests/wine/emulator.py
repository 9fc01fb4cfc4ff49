#!/usr/bin/env python3
"""Runs a Windows test program under Wine for CTest (CMAKE_CROSSCOMPILING_EMULATOR
of the MinGW toolchain files): in a fresh copy of the template prefix, with no
display, the current directory in drive_c, and Wine's output left out.
Returns the program's exit code; 124 when it does not end in time.
  emulator.py PROGRAM.exe [ARGUMENTS...]
"""

import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402

TIMEOUT = float(os.environ.get("UNINSTALLER_EMULATOR_TIMEOUT", "600"))


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(argv[1])
    work_dir = os.environ.get("UNINSTALLER_WINE_DIR",
                              os.path.join(winetest.SOURCE_DIR, "build", "wine-emulator"))
    template = winetest.ensure_template(work_dir)
    prefix = os.path.join(work_dir, "prefixes", "emulator-%d" % os.getpid())
    shutil.rmtree(prefix, ignore_errors=True)
    winetest.clone_prefix(template, prefix)
    env = winetest._base_env(prefix)
    env["LC_ALL"] = os.environ.get("LC_ALL", "C.UTF-8")
    run_dir = os.path.join(prefix, "drive_c", "run")
    os.makedirs(run_dir)
    shutil.copy2(program, run_dir)
    try:
        process = subprocess.Popen(["wine", os.path.basename(program)] + argv[2:], env=env,
                                   cwd=run_dir, stdin=subprocess.DEVNULL)
        try:
            return process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            print("emulator: %s did not end in %.0f s" % (program, TIMEOUT), file=sys.stderr)
            return 124
    finally:
        subprocess.run(["wineserver", "-k"], env=env, timeout=60, check=False)
        shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
