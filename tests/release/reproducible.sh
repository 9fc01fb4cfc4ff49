#!/usr/bin/env bash
# Builds both images of Uninstall.exe (the plain one and
# configurable/Uninstall.exe) twice more from copies of the sources, in two
# folders whose paths differ in length, a second apart, and compares their
# bytes with each other and with those built earlier from the same sources;
# and the NSIS include's plugin, UninstallerRules.dll, beside them, the same
# way. EARLIER_EXE is the earlier plain image.
#   reproducible.sh PRESET EARLIER_EXE WORK_DIR
set -euo pipefail
preset=${1:?usage: reproducible.sh PRESET EARLIER_EXE WORK_DIR}
earlier=${2:?}
work=${3:?}
root=$(cd "$(dirname "$0")/../.." && pwd)

rm -rf "$work"
copies=("$work/a/src" "$work/a-longer-folder/with/another/source-tree")
for copy in "${copies[@]}"; do
  mkdir -p "$copy"
  # The committed sources and any not yet committed, nothing ignored (no build trees).
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
     xargs -0 cp --parents -t "$copy")
  (cd "$copy" && cmake --preset "$preset" >/dev/null &&
     cmake --build --preset "$preset" --target Uninstall UninstallConfigurable UninstallerRules >/dev/null)
  sleep 1
done

status=0
for name in Uninstall.exe configurable/Uninstall.exe UninstallerRules.dll; do
  built=$(dirname "$earlier")/$name
  for copy in "${copies[@]}"; do
    image=$copy/build/$preset/$name
    if ! cmp -s "$built" "$image"; then
      echo "reproducible: $image differs from $built (offset, octal bytes):" >&2
      cmp -l "$built" "$image" | head -n 20 >&2 || true
      status=1
    fi
  done
done
if [ "$status" -eq 0 ]; then
  echo "reproducible: $preset: three builds in three folders, one image:" \
       "$(sha256sum "$earlier" | cut -d ' ' -f 1), one plugin:" \
       "$(sha256sum "$(dirname "$earlier")/UninstallerRules.dll" | cut -d ' ' -f 1)"
  rm -rf "$work"
fi
exit "$status"
