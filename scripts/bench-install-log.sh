#!/usr/bin/env bash
# install-log check on large logs, run by hand (never part of the tests):
# builds the tool (preset tools, Release) and measures its time and memory on
# the logs of bench/bench_install_log.py, made once in the work folder.
# Prints a table in the form of docs/benchmarks.md.
#
# Usage: scripts/bench-install-log.sh [--repeat 3] [--only random,short,typical,long,paths]
#                                     [--uninstaller EXE] [--paths 1,2,4,8]
# --paths: the logs of so many million distinct paths whose peak memory the
# last table gives (the path table's).
# Environment: BENCH_DIR  work folder: the logs (about 2.4 GB) and the results
#                         (default build/bench-install-log)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset tools >/dev/null
cmake --build --preset tools
bench_dir=${BENCH_DIR:-build/bench-install-log}
mkdir -p "$bench_dir"

echo "bench: build/tools/install-log; $(nproc) processors" >&2
exec python3 bench/bench_install_log.py build/tools/install-log "$bench_dir" \
  --markdown "$bench_dir/results.md" "$@"
