#!/bin/sh
# Checks a PE image against the rules of every build of Uninstall.exe:
#   - imports from KERNEL32.dll, USER32.dll and ADVAPI32.dll only (no C or C++
#     runtime DLL, nothing that would be loaded from the install folder), and
#     no heap function;
#   - a GUI-subsystem program;
#   - the header flags of a current Windows program: dynamic base (ASLR), with
#     its base relocations kept (without them the loader cannot move the
#     image and maps it at its preferred base), NX compatible (DEP) and
#     terminal-server aware;
#   - reproducible: no link time stamp, and a correct PE checksum;
#   - its resources, as windres reads them from the image: the application
#     manifest (resource 1 of type 24) with its execution level, supported
#     systems and DPI awareness, and a version resource with a description
#     that names the file Uninstall.exe (a configured exe has them too).
# Usage: check-image.sh IMAGE [OBJDUMP]
set -eu

image=${1:?usage: check-image.sh IMAGE [OBJDUMP]}
objdump=${2:-i686-w64-mingw32-objdump}
here=$(dirname "$0")

dump=$("$objdump" -p "$image")
status=0
fail() {
  echo "check-image: $image $*" >&2
  status=1
}

. "$here/pe-read.sh"
dlls=$(pe_import_dlls "$dump")
if [ -z "$dlls" ]; then
  fail "has no import table"
fi
for dll in $(pe_foreign_dlls "$dlls"); do
  fail "imports from $dll"
done
heap=$(pe_heap_imports "$dump")
if [ -n "$heap" ]; then
  fail "imports heap functions:" $heap
fi

if ! printf '%s\n' "$dump" | grep '^Subsystem[[:space:]]*0*2[[:space:]]' >/dev/null; then
  fail "is not a GUI-subsystem program"
fi

# Header fields read from the bytes: the PE header's offset is at byte 60; the
# COFF header's time stamp 8 bytes into it; DllCharacteristics 94 bytes into
# it in both PE32 and PE32+.
le() { pe_number "$image" "$1" "$2"; }
pe=$(le 60 4)
if [ "$(le "$pe" 4)" -ne 17744 ]; then
  fail "has no PE signature"
else
  stamp=$(le $((pe + 8)) 4)
  [ "$stamp" -eq 0 ] || fail "carries a link time stamp ($stamp)"
  flags=$(le $((pe + 94)) 2)
  [ $((flags & 0x40)) -ne 0 ] || fail "is not dynamic base (ASLR)"
  [ $((flags & 0x100)) -ne 0 ] || fail "is not NX compatible"
  [ $((flags & 0x8000)) -ne 0 ] || fail "is not terminal-server aware"
fi
# Data directory row 5: "Entry 5 RVA SIZE Base Relocation Directory".
relocations=$(printf '%s\n' "$dump" | awk '$1 == "Entry" && $2 == "5" { print $4 }')
if printf '%s\n' "$dump" | grep 'relocations stripped' >/dev/null \
   || printf '%s\n' "$relocations" | grep -x '0*' >/dev/null; then
  fail "has no base relocations"
fi

checksums=$(sh "$here/pe-checksum.sh" "$image") || checksums=
set -- $checksums
if [ $# -ne 2 ]; then
  fail "has no PE checksum to compare"
elif [ "$1" != "$2" ]; then
  fail "has the PE checksum $1, not $2"
fi

# windres reads the resources of a PE image; it belongs to the same binutils.
windres=$(printf '%s' "$objdump" | sed 's/objdump$/windres/')
command -v "$windres" >/dev/null 2>&1 || windres=i686-w64-mingw32-windres
resources=$("$windres" -i "$image" -O rc 2>/dev/null) || resources=
has() { printf '%s\n' "$resources" | grep -F -e "$1" >/dev/null; }
if ! has '1 24 /* RT_MANIFEST */'; then
  fail "has no application manifest (resource 1 of type 24)"
else
  has 'level=""highestAvailable""' || fail "has a manifest that does not ask for highestAvailable"
  for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
            1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    has "<supportedOS Id=\"\"{$os}\"\"/>" || fail "has a manifest without supportedOS $os"
  done
  has '>true/pm</dpiAware>' || fail "has a manifest without dpiAware true/pm"
  has '>PerMonitorV2' || fail "has a manifest without dpiAwareness PerMonitorV2"
fi
if ! has '1 VERSIONINFO'; then
  fail "has no version resource"
else
  has 'VALUE "FileDescription"' || fail "has a version resource without a description"
  has 'VALUE "OriginalFilename", "Uninstall.exe"' || fail "has a version resource that does not name Uninstall.exe"
fi

if [ "$status" -eq 0 ]; then
  echo "check-image: $image: imports $(printf '%s ' $dlls)and no heap function;" \
       "dynamic base, NX, terminal-server aware; no time stamp; checksum $2;" \
       "manifest and version resource"
fi
exit "$status"
