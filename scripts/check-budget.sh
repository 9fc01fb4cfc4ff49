#!/bin/sh
# Checks the finished 32-bit Uninstall.exe against its budget:
#   - a 32-bit image (PE32) of at most 20 KiB on disk, manifest and version
#     resource included;
#   - the rules of every build (scripts/check-image.sh): imports from
#     KERNEL32.dll, USER32.dll and ADVAPI32.dll only and no heap function,
#     header flags, no time stamp, a correct checksum, the manifest and the
#     version resource;
#   - no TLS directory and no TLS section: nothing runs before the entry point;
#   - no static constructors: no .ctors, .init_array or .CRT$X* section with
#     contents, neither in the image nor in the object files it was linked from
#     (the GNU linker folds .ctors into .text, so the image alone cannot show
#     an empty list from a full one);
#   - the version resource (which check-image.sh requires, with the
#     manifest) with the given version, French language and code page 1252:
#     the unconfigured exe's.
# Usage: check-budget.sh IMAGE [OBJDUMP [VERSION [OBJECT...]]]
set -eu

image=${1:?usage: check-budget.sh IMAGE [OBJDUMP [VERSION [OBJECT...]]]}
objdump=${2:-i686-w64-mingw32-objdump}
version=${3:-}
[ $# -ge 3 ] && shift 3 || shift $#

# windres reads the resources of a PE image; it belongs to the same binutils.
windres=$(printf '%s' "$objdump" | sed 's/objdump$/windres/')
command -v "$windres" >/dev/null 2>&1 || windres=i686-w64-mingw32-windres

budget=20480
status=0
fail() {
  echo "check-budget: $image: $*" >&2
  status=1
}

size=$(wc -c <"$image" | tr -d ' ')
if [ "$size" -gt "$budget" ]; then
  fail "$size bytes, over the budget of $budget"
fi

sh "$(dirname "$0")/check-image.sh" "$image" "$objdump" || status=1

headers=$("$objdump" -p "$image")
if ! printf '%s\n' "$headers" | grep '^Magic[[:space:]]*010b[[:space:]]' >/dev/null; then
  fail "is not a 32-bit image (PE32)"
fi
tls=$(printf '%s\n' "$headers" | awk '/Thread Storage Directory/ { print $3, $4 }')
if ! printf '%s\n' "$tls" | grep -x '0* 0*' >/dev/null; then
  fail "has a TLS directory ($tls)"
fi

# Section table rows: "Idx Name Size VMA LMA File-off Align".
constructor_sections() {
  "$objdump" -h "$1" | awk '
    $1 ~ /^[0-9]+$/ && ($2 ~ /^\.(ctors|dtors|init_array|fini_array|tls)/ || $2 ~ /^\.CRT\$X/) \
      && $3 !~ /^0+$/ { print $2 }'
}
found=$(constructor_sections "$image")
[ -z "$found" ] || fail "has sections" $found
for object in "$@"; do
  case $object in *.res | *.rc.obj | *.rc.o) continue ;; esac
  found=$(constructor_sections "$object")
  [ -z "$found" ] || fail "object $object has static constructors or TLS:" $found
done

resources=$("$windres" -i "$image" -O rc 2>/dev/null) || resources=
has() { printf '%s\n' "$resources" | grep -F -e "$1" >/dev/null; }
if has '1 VERSIONINFO'; then
  has 'BLOCK "040C04E4"' || fail "version strings are not French, code page 1252"
  has 'VALUE "Translation", 0x40c, 1252' || fail "version translation is not 0x040C 1252"
  if [ -n "$version" ]; then
    numbers=$(printf '%s' "$version" | sed 's/\./, /g')
    has " FILEVERSION $numbers" || fail "FILEVERSION is not $version"
    has " PRODUCTVERSION $numbers" || fail "PRODUCTVERSION is not $version"
    has "VALUE \"FileVersion\", \"$version\"" || fail "FileVersion text is not $version"
  fi
fi

if [ "$status" -eq 0 ]; then
  echo "check-budget: $image: $size of $budget bytes, PE32;" \
       "no TLS, no static constructors; French version resource $version"
fi
exit "$status"
