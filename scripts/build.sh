#!/usr/bin/env bash
# Builds the shipped uninstaller: build/windows-i686/Uninstall.exe, a 32-bit
# GUI-subsystem exe cross-built with MinGW-w64, and checks its imports.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset windows-i686 >/dev/null
cmake --build --preset windows-i686

exe=build/windows-i686/Uninstall.exe
sh scripts/check-imports.sh "$exe" i686-w64-mingw32-objdump
if ! i686-w64-mingw32-objdump -f "$exe" | grep -q 'file format pei-i386'; then
  echo "build: $exe is not a 32-bit image" >&2
  exit 1
fi
echo "build: $exe ($(wc -c <"$exe") bytes)"
