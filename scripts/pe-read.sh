# What a PE image holds, for the checks of the finished images
# (check-image.sh, check-plugin.sh): its imports, read from the text of
# objdump -p, and numbers read from its bytes. Sourced, not run.

# The little-endian number of SIZE bytes at OFFSET of the file.
pe_number() { # FILE OFFSET SIZE
  od -An -v -tu1 -j "$2" -N "$3" "$1" |
    awk 'BEGIN { m = 1 } { for (f = 1; f <= NF; f++) { v += $f * m; m *= 256 } } END { print v + 0 }'
}

# The DLLs it imports from, one a line.
pe_import_dlls() { # DUMP
  printf '%s\n' "$1" | sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p'
}

# Those of the DLLs that are none of the three the exe may use.
pe_foreign_dlls() { # DLLS
  for _pe_dll in $1; do
    case $(printf '%s' "$_pe_dll" | tr '[:lower:]' '[:upper:]') in
      KERNEL32.DLL | USER32.DLL | ADVAPI32.DLL) ;;
      *) printf '%s\n' "$_pe_dll" ;;
    esac
  done
}

# The heap functions among the imported names (the rows under each "DLL
# Name:" line: "vma  hint  name"), but the ones given after the dump.
pe_heap_imports() { # DUMP [ALLOWED...]
  _pe_dump=$1
  shift
  printf '%s\n' "$_pe_dump" | awk '
    /DLL Name:/ { inside = 1; next }
    inside && NF == 0 { inside = 0 }
    inside && $1 ~ /^[0-9a-fA-F]+$/ && $2 ~ /^[0-9]+$/ && NF >= 3 { print $3 }' |
    grep -E -i \
      '^(Heap[A-Za-z]*|GetProcessHeaps?|(Local|Global|Virtual)(Re)?Alloc(Ex)?|(Local|Global|Virtual)(Free|Lock|Unlock)|RtlAllocateHeap|RtlReAllocateHeap|CoTaskMemAlloc|SysAllocString[A-Za-z]*|malloc|calloc|realloc|free|_?strdup|_Znw[jm]|_Zna[jm])$' |
    while IFS= read -r _pe_name; do
      _pe_allowed=no
      for _pe_other in "$@"; do [ "$_pe_name" = "$_pe_other" ] && _pe_allowed=yes; done
      [ "$_pe_allowed" = yes ] || printf '%s\n' "$_pe_name"
    done
}
