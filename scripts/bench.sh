#!/usr/bin/env bash
# The deletion and self-removal benchmark of Uninstall.exe under Wine, run by
# hand (never part of the tests): installs what it needs, builds the shipped
# exe and the floor program, and runs bench/bench.py with one persistent
# wineserver. Prints a table in the form of docs/benchmarks.md.
#
# Usage: scripts/bench.sh [--sizes 1000,10000,100000] [--repeat 3]
# Environment: UNINSTALLER_EXE  the exe to measure (default: build it with
#                               scripts/build.sh, build/windows-i686/Uninstall.exe)
#              BENCH_DIR        work folder: prefix, floor.exe, results
#                               (default build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

if [ -z "${UNINSTALLER_EXE:-}" ]; then
  bash scripts/build.sh
  UNINSTALLER_EXE=build/windows-i686/Uninstall.exe
fi
bench_dir=${BENCH_DIR:-build/bench}
mkdir -p "$bench_dir"

i686-w64-mingw32-gcc -O2 -Wall -Wextra -Werror -ffreestanding \
  -fno-tree-loop-distribute-patterns -nostdlib -nostartfiles -mwindows -s \
  -Wl,--entry,_FloorMain bench/floor.c -lkernel32 -luser32 -ladvapi32 \
  -o "$bench_dir/floor.exe"
i686-w64-mingw32-gcc -O2 -Wall -Wextra -Werror -ffreestanding -nostdlib -nostartfiles \
  -mwindows -s -Wl,--entry,_HolderMain bench/holder.c -lkernel32 -o "$bench_dir/holder.exe"

echo "bench: $UNINSTALLER_EXE ($(wc -c <"$UNINSTALLER_EXE") bytes) against $bench_dir/floor.exe;" \
     "$(nproc) processors, $(wine --version)"
exec python3 bench/bench.py "$UNINSTALLER_EXE" "$bench_dir/floor.exe" "$bench_dir" \
  --holder "$bench_dir/holder.exe" --markdown "$bench_dir/results.md" "$@"
