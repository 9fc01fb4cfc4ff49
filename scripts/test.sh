#!/usr/bin/env bash
# Every test in one ctest run: the host tests (stage logic against the
# simulated Windows, with AddressSanitizer and UndefinedBehaviorSanitizer)
# and the real Uninstall.exe under Wine. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)

bash scripts/install-deps.sh

# The shipped 32-bit exe, then the 64-bit build of the same sources as a
# compile check. Each link checks its image (scripts/check-budget.sh,
# scripts/check-image.sh).
cmake --preset windows-i686 >/dev/null
cmake --build --preset windows-i686
# The tests' Windows programs: the Wine tests' launcher and helpers, and
# conformance.exe, whose tests run under Wine with the host tests' template prefix.
cmake --preset windows-i686-tests -DUNINSTALLER_WINE_DIR="$PWD/build/host/wine" >/dev/null
cmake --build --preset windows-i686-tests
# The resources as a resource script: manifest and version.
i686-w64-mingw32-windres -i build/windows-i686/Uninstall.exe -O rc
# The same exe from the second compiler (clang, lld), for the smoke tests.
cmake --preset windows-i686-clang >/dev/null
cmake --build --preset windows-i686-clang
cmake --preset windows-x86_64 >/dev/null
cmake --build --preset windows-x86_64
# The installer authors' tool for Linux, which the Wine tests run.
cmake --preset tools >/dev/null
cmake --build --preset tools

cmake --preset host -DUNINSTALLER_WINE_TESTS=ON \
  -DUNINSTALLER_WINDOWS_DIR="$PWD/build/windows-i686" \
  -DUNINSTALLER_WINDOWS_TESTS_DIR="$PWD/build/windows-i686-tests" \
  -DUNINSTALLER_SECOND_COMPILER_DIR="$PWD/build/windows-i686-clang" >/dev/null
cmake --build --preset host
echo "test: built in $(($(date +%s) - started)) s"

# Static analysis, then each fuzz target for a short, fixed time (clang,
# libFuzzer, ASan/UBSan, in build/fuzz), before the Wine tests take the cores.
bash scripts/static-analysis.sh
bash scripts/fuzz.sh smoke

# The Wine tests mostly wait on boxes and processes, so one job more than
# there are cores keeps a 2-core machine busy without starving it.
jobs=${UNINSTALLER_TEST_JOBS:-$(($(nproc) + 1))}
[ "$jobs" -le 4 ] || jobs=4
cd build/host
exec ctest --output-on-failure --parallel "$jobs"
