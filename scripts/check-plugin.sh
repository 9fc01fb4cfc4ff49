#!/bin/sh
# Checks the NSIS include's plugin, UninstallerRules.dll, after every link:
#   - a 32-bit DLL that imports from KERNEL32.dll, USER32.dll and
#     ADVAPI32.dll only (no C or C++ runtime), and of the heap functions only
#     GlobalAlloc and GlobalFree, with which NSIS's interface hands strings
#     over;
#   - it exports the functions the include calls, and nothing else;
#   - dynamic base (with its base relocations), NX compatible, no link time
#     stamp, no TLS directory.
# Usage: check-plugin.sh DLL [OBJDUMP]
set -eu

dll=${1:?usage: check-plugin.sh DLL [OBJDUMP]}
objdump=${2:-i686-w64-mingw32-objdump}
exports="CarryEarlierLog EarlierOnly EntryOwner EntryUninstaller EstimatedSize FileInUse FilesInUse
JudgeInstallFolder JudgeName JudgePath LogProgramName LoggedFileLeft OurUninstaller ProgramName ReparseFolder RollBack
SameName WrittenPaths"

dump=$("$objdump" -p "$dll")
status=0
fail() {
  echo "check-plugin: $dll $*" >&2
  status=1
}

printf '%s\n' "$dump" | grep -q 'file format pei-i386' || fail "is not a 32-bit image"
printf '%s\n' "$dump" | grep -q '^Characteristics.*' || fail "has no file header"
characteristics=$(printf '%s\n' "$dump" | sed -n 's/^Characteristics[[:space:]]*0x\([0-9a-fA-F]*\).*/\1/p')
[ $((0x${characteristics:-0} & 0x2000)) -ne 0 ] || fail "is not a DLL"

. "$(dirname "$0")/pe-read.sh"
dlls=$(pe_import_dlls "$dump")
for name in $(pe_foreign_dlls "$dlls"); do
  fail "imports from $name"
done
# NSIS's interface hands strings over in GlobalAlloc blocks.
heap=$(pe_heap_imports "$dump" GlobalAlloc GlobalFree)
[ -z "$heap" ] || fail "imports heap functions:" $heap

# The export table's name rows: "[Ordinal/Name Pointer] Table" lists
# "[   n] Name".
exported=$(printf '%s\n' "$dump" | awk '
  /\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
  inside && NF == 0 { inside = 0 }
  inside && $1 ~ /^\[/ { print $NF }' | LC_ALL=C sort | tr '\n' ' ')
wanted=$(printf '%s\n' $exports | LC_ALL=C sort | tr '\n' ' ')
[ "$exported" = "$wanted" ] || fail "exports \"$exported\", not \"$wanted\""

le() { pe_number "$dll" "$1" "$2"; }
pe=$(le 60 4)
if [ "$(le "$pe" 4)" -ne 17744 ]; then
  fail "has no PE signature"
else
  [ "$(le $((pe + 8)) 4)" -eq 0 ] || fail "carries a link time stamp"
  flags=$(le $((pe + 94)) 2)
  [ $((flags & 0x40)) -ne 0 ] || fail "is not dynamic base (ASLR)"
  [ $((flags & 0x100)) -ne 0 ] || fail "is not NX compatible"
fi
relocations=$(printf '%s\n' "$dump" | awk '$1 == "Entry" && $2 == "5" { print $4 }')
if printf '%s\n' "$relocations" | grep -x '0*' >/dev/null; then
  fail "has no base relocations"
fi
tls=$(printf '%s\n' "$dump" | awk '$1 == "Entry" && $2 == "9" { print $4 }')
printf '%s\n' "$tls" | grep -x '0*' >/dev/null || fail "has a TLS directory"

if [ "$status" -eq 0 ]; then
  echo "check-plugin: $dll: $(wc -c <"$dll") bytes; imports $(printf '%s ' $dlls)and of the heap" \
       "GlobalAlloc and GlobalFree alone; exports $(printf '%s\n' $exports | wc -l) functions;" \
       "dynamic base, NX, no time stamp, no TLS"
fi
exit "$status"
