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
#   - reproducible: no link time stamp, and a correct PE checksum.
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

dlls=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p')
if [ -z "$dlls" ]; then
  fail "has no import table"
fi
for dll in $dlls; do
  case $(printf '%s' "$dll" | tr '[:lower:]' '[:upper:]') in
    KERNEL32.DLL | USER32.DLL | ADVAPI32.DLL) ;;
    *)
      fail "imports from $dll"
      ;;
  esac
done

# Imported names: the rows under each "DLL Name:" line ("vma  hint  name").
names=$(printf '%s\n' "$dump" | awk '
  /DLL Name:/ { inside = 1; next }
  inside && NF == 0 { inside = 0 }
  inside && $1 ~ /^[0-9a-fA-F]+$/ && $2 ~ /^[0-9]+$/ && NF >= 3 { print $3 }')
heap=$(printf '%s\n' "$names" | grep -E -i \
  '^(Heap[A-Za-z]*|GetProcessHeaps?|(Local|Global|Virtual)(Re)?Alloc(Ex)?|(Local|Global|Virtual)(Free|Lock|Unlock)|RtlAllocateHeap|RtlReAllocateHeap|CoTaskMemAlloc|SysAllocString[A-Za-z]*|malloc|calloc|realloc|free|_?strdup|_Znw[jm]|_Zna[jm])$' || true)
if [ -n "$heap" ]; then
  fail "imports heap functions:" $heap
fi

if ! printf '%s\n' "$dump" | grep -q '^Subsystem[[:space:]]*0*2[[:space:]]'; then
  fail "is not a GUI-subsystem program"
fi

# Header fields read from the bytes: the PE header's offset is at byte 60; the
# COFF header's time stamp 8 bytes into it; DllCharacteristics 94 bytes into
# it in both PE32 and PE32+.
le() {
  od -An -v -tu1 -j "$1" -N "$2" "$image" |
    awk 'BEGIN { m = 1 } { for (f = 1; f <= NF; f++) { v += $f * m; m *= 256 } } END { print v + 0 }'
}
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
if printf '%s\n' "$dump" | grep -q 'relocations stripped' \
   || printf '%s\n' "$relocations" | grep -q -x '0*'; then
  fail "has no base relocations"
fi

checksums=$(sh "$here/pe-checksum.sh" "$image") || checksums=
set -- $checksums
if [ $# -ne 2 ]; then
  fail "has no PE checksum to compare"
elif [ "$1" != "$2" ]; then
  fail "has the PE checksum $1, not $2"
fi

if [ "$status" -eq 0 ]; then
  echo "check-image: $image: imports $(printf '%s ' $dlls)and no heap function;" \
       "dynamic base, NX, terminal-server aware; no time stamp; checksum $2"
fi
exit "$status"
