#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) in build/fuzz and runs them.
#   scripts/fuzz.sh              smoke run: every target for a short, fixed time (ctest)
#   scripts/fuzz.sh long [SECS] [JOBS]
#                                each target in turn for SECS seconds (default 600),
#                                in JOBS processes (default 1, libFuzzer's fork mode);
#                                new inputs are kept in tests/fuzz/corpus-work/<target>,
#                                crashes in build/fuzz/findings/<target>-crash-*
#   scripts/fuzz.sh build        build only
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mode=${1:-smoke}
case "$mode" in
  build) ;;
  smoke)
    ctest --test-dir "$build" --output-on-failure -L fuzz
    ;;
  long)
    seconds=${2:-600}
    jobs=${3:-1}
    mkdir -p "$build/findings"
    status=0
    for exe in "$build"/fuzz_*; do
      target=${exe##*/fuzz_}
      work=tests/fuzz/corpus-work/$target
      mkdir -p "$work"
      echo "fuzz: $target for ${seconds}s"
      parallel=()
      [ "$jobs" -le 1 ] || parallel=(-fork="$jobs")
      "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 "${parallel[@]}" \
        -artifact_prefix="$build/findings/$target-" \
        "$work" "tests/fuzz/corpus/$target" 2>&1 | tail -n 20 || status=1
    done
    exit "$status"
    ;;
  *)
    echo "usage: $0 [smoke|long [SECONDS] [JOBS]|build]" >&2
    exit 2
    ;;
esac
