#!/usr/bin/env bash
# The installer benchmark under Wine, run by hand (never part of the tests):
# installers of the NSIS include for 100 to 3000 files, fresh, over an
# earlier version, with ${UninstallerRemovePrevious}, and the quiet uninstall.
# Builds what it needs, then runs bench/installer_bench.py; prints a table in
# the form of docs/benchmarks.md.
#
# Usage: scripts/bench-installer.sh [--sizes 100,1000,3000] [--repeat 3]
# Environment: BENCH_DIR  work folder: the prefixes and results (default build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
bench_dir=${BENCH_DIR:-build/bench}
mkdir -p "$bench_dir"
# The tests' Windows programs (the launcher and helpers), configured as the
# tests configure them: the bench's prefix goes to installer_bench.py by the
# environment, never into the shared build tree's cache, whose conformance
# tests would then use the bench's prefix.
cmake --preset windows-i686-tests >/dev/null
cmake --build --preset windows-i686-tests

echo "bench-installer: $(makensis -VERSION), $(nproc) processors, $(wine --version)"
UNINSTALLER_WINE_DIR="$PWD/$bench_dir/wine" exec python3 bench/installer_bench.py \
  --markdown "$bench_dir/installer-results.md" "$@"
