#!/usr/bin/env bash
# Runs conformance.exe under Wine in a throwaway prefix, once per locale
# (LC_ALL=fr_FR.UTF-8: code pages 1252/850; C: 1252/437; ja_JP.UTF-8:
# 932/932; zh_CN.UTF-8: 936/936), and ends with "N passed, N failed" over all runs. Exits non-zero
# on any failed check, failed set-up or crash.
#   tests/conformance/run-under-wine.sh [path/to/conformance.exe]
# Without an argument it builds the exe into build/sim-conformance first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

exe=${1:-}
if [ -z "$exe" ]; then
  out=$root/build/sim-conformance
  mkdir -p "$out"
  i686-w64-mingw32-g++ -std=c++17 -O2 -static -Wall -Wextra -Werror -I"$root" \
    -o "$out/conformance.exe" "$here/conformance_suite.cpp" "$here/conformance_main.cpp" \
    "$root/platform/win32_ops.cpp" -ladvapi32 -luser32
  exe=$out/conformance.exe
fi

tmp=$(mktemp -d)
export WINEPREFIX=$tmp/pfx WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  timeout 20 wineserver -k >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT

timeout 180 wineboot -i >/dev/null 2>&1
work=$WINEPREFIX/drive_c/conformance
mkdir -p "$work"
cp "$exe" "$work/conformance.exe"

passed=0
failed=0
status=0
for locale in fr_FR.UTF-8 C ja_JP.UTF-8 zh_CN.UTF-8; do
  echo "== LC_ALL=$locale"
  rc=0
  output=$(cd "$work" && LC_ALL=$locale timeout 180 wine conformance.exe 2>/dev/null | tr -d '\r') || rc=$?
  printf '%s\n' "$output"
  last=$(printf '%s\n' "$output" | tail -n 1)
  if [[ $last =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
    passed=$((passed + BASH_REMATCH[1]))
    failed=$((failed + BASH_REMATCH[2]))
  else
    echo "conformance.exe under LC_ALL=$locale ended without its summary (exit $rc)"
    failed=$((failed + 1))
  fi
  [ "$rc" -eq 0 ] || status=1
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$status" -eq 0 ]
