#!/usr/bin/env bash
# install-log configure on the released exes, as a packaging pipeline runs
# it: each configured exe passes every image check (scripts/check-image.sh:
# imports, header flags, time stamp, checksum) and windres reads its
# resources; configuring again, in another folder, gives the same bytes, and
# so does configuring the configured exe. Leaves the configured 32-bit exe as
# OUT_DIR/Uninstall.exe for the signing test.
#   configure_test.sh TOOL EXE OBJDUMP OUT_DIR [EXE64 OBJDUMP64]
set -euo pipefail
tool=${1:?usage: configure_test.sh TOOL EXE OBJDUMP OUT_DIR [EXE64 OBJDUMP64]}
exe=${2:?}
objdump=${3:?}
out=${4:?}
exe64=${5:-}
objdump64=${6:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
options=(--language ja,en,fr --key-name "{6B29FC40-CA47-1067-B31D-00DD010662DA}"
         --settings-key 'HKEY_CURRENT_USER\Software\Acme\Demo' --settings-values "Volume,Fenêtre"
         --remove-empty-folders --quiet-silent --description "Demo uninstaller" --company Acme)

status=0
fail() {
  echo "configure_test: $*" >&2
  status=1
}
rm -rf "$out"
mkdir -p "$out/again"

check() { # IMAGE OBJDUMP
  sh "$root/scripts/check-image.sh" "$1" "$2" || fail "$1 fails the image checks"
  windres=$(printf '%s' "$2" | sed 's/objdump$/windres/')
  resources=$("$windres" -i "$1" -O rc) || fail "windres cannot read the resources of $1"
  # check-image.sh checks the manifest and the version resource are there.
  for expected in '1 RCDATA' 'BLOCK "041104B0"' \
                  'VALUE "FileDescription", "Demo uninstaller"' 'VALUE "Translation", 0x411, 1200'; do
    printf '%s\n' "$resources" | grep -F -e "$expected" >/dev/null || fail "$1: no $expected"
  done
}

configure() { # IN OUT
  "$tool" configure "$1" -o "$2" "${options[@]}" >/dev/null
}

configure "$exe" "$out/Uninstall.exe"
check "$out/Uninstall.exe" "$objdump"
(cd "$out/again" && configure "$exe" Uninstall.exe)
cmp "$out/Uninstall.exe" "$out/again/Uninstall.exe" || fail "configuring twice gave other bytes"
configure "$out/Uninstall.exe" "$out/again/twice.exe"
cmp "$out/Uninstall.exe" "$out/again/twice.exe" || fail "configuring the configured exe gave other bytes"
"$tool" configure --show "$out/Uninstall.exe" | grep -F 'language ja (0x0411), the fallback:' >/dev/null \
  || fail "--show does not show the configuration"
echo "configure_test: $out/Uninstall.exe: $(wc -c <"$out/Uninstall.exe") bytes, from $(wc -c <"$exe")"

if [ -n "$exe64" ]; then
  configure "$exe64" "$out/Uninstall64.exe"
  check "$out/Uninstall64.exe" "$objdump64"
fi
[ "$status" -eq 0 ] && echo "configure_test: configured, checked and reproduced"
exit "$status"
