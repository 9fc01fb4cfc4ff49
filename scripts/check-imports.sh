#!/bin/sh
# Checks a PE image against the import rules of Uninstall.exe: it imports from
# KERNEL32.dll, USER32.dll and ADVAPI32.dll only (no C or C++ runtime DLL,
# nothing that would be loaded from the install folder), no heap function,
# and it is a GUI-subsystem program.
# Usage: check-imports.sh IMAGE [OBJDUMP]
set -eu

image=${1:?usage: check-imports.sh IMAGE [OBJDUMP]}
objdump=${2:-i686-w64-mingw32-objdump}

dump=$("$objdump" -p "$image")
status=0

dlls=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p')
if [ -z "$dlls" ]; then
  echo "check-imports: $image: no import table found" >&2
  status=1
fi
for dll in $dlls; do
  case $(printf '%s' "$dll" | tr '[:lower:]' '[:upper:]') in
    KERNEL32.DLL | USER32.DLL | ADVAPI32.DLL) ;;
    *)
      echo "check-imports: $image imports from $dll" >&2
      status=1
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
  echo "check-imports: $image imports heap functions:" $heap >&2
  status=1
fi

if ! printf '%s\n' "$dump" | grep -q '^Subsystem[[:space:]]*0*2[[:space:]]'; then
  echo "check-imports: $image is not a GUI-subsystem program" >&2
  status=1
fi

if [ "$status" -eq 0 ]; then
  echo "check-imports: $image: imports $(printf '%s ' $dlls)and no heap function"
fi
exit "$status"
