#!/usr/bin/env bash
# Builds the shipped uninstaller, a 32-bit GUI-subsystem exe cross-built with
# MinGW-w64, in its two images: build/windows-i686/Uninstall.exe (plain) and
# build/windows-i686/configurable/Uninstall.exe; each link checks its image
# (scripts/check-budget.sh). Also the installer authors' tool install-log
# (build/tools/install-log, and build/windows-i686/tools/install-log.exe).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset windows-i686 >/dev/null
cmake --build --preset windows-i686

for exe in build/windows-i686/Uninstall.exe build/windows-i686/configurable/Uninstall.exe; do
  echo "build: $exe ($(wc -c <"$exe") bytes)"
done

cmake --preset tools >/dev/null
cmake --build --preset tools
echo "build: build/tools/install-log, build/windows-i686/tools/install-log.exe"
