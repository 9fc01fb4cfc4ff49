#!/usr/bin/env bash
# The demo: installs what it needs, builds Uninstall.exe, installs a demo
# program into a throwaway Wine prefix, runs the uninstaller, answers its
# boxes (on a virtual display when there is no real one), saves a PNG of each
# box in build/demo/ and shows what was removed. No arguments.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
# The Wine tests' launcher starts the exe and reads its boxes.
cmake --preset windows-i686-tests >/dev/null
cmake --build --preset windows-i686-tests --target launcher
export PYTHONDONTWRITEBYTECODE=1
exec /usr/bin/python3 tests/wine/demo.py
