#!/bin/sh
# The checksum field of a PE image's optional header, as Windows' imagehlp
# computes it: the file summed as little-endian 16-bit words with the field
# itself counted as zero, each carry folded back into the low 16 bits, plus
# the file's length. The loader ignores it for programs, but signing tools
# and the checks of drivers and boot files do not.
#   pe-checksum.sh IMAGE          prints "STORED COMPUTED" (8 hex digits each)
#   pe-checksum.sh --write IMAGE  stores the computed checksum in the header
set -eu

write=no
if [ "${1:-}" = "--write" ]; then
  write=yes
  shift
fi
image=${1:?usage: pe-checksum.sh [--write] IMAGE}

# Bytes as decimal numbers, read byte by byte so that the host's byte order
# does not matter. The field lies 88 bytes into the PE header, whose offset
# is the 32-bit value at byte 60.
result=$(od -An -v -tu1 "$image" | awk '
  {
    for (f = 1; f <= NF; f++) {
      b = $f
      if (i >= 60 && i < 64) pe += b * 256 ^ (i - 60)
      if (i == 63) field = pe + 88
      if (field && i >= field && i < field + 4) {
        stored += b * 256 ^ (i - field)
        b = 0
      }
      if (i % 2 == 0) {
        low = b
      } else {
        sum += low + b * 256
        if (sum >= 65536) sum -= 65535
      }
      i++
    }
  }
  END {
    if (i % 2 == 1) {
      sum += low
      if (sum >= 65536) sum -= 65535
    }
    if (!field || field + 4 > i) { print "bad"; exit }
    printf "%d %08X %08X\n", field, stored, sum + i
  }')
case $result in
  bad | "")
    echo "pe-checksum: $image is not a PE image" >&2
    exit 1
    ;;
esac
set -- $result
field=$1 stored=$2 computed=$3

if [ "$write" = no ]; then
  echo "$stored $computed"
  exit 0
fi
# The checksum as four little-endian bytes, written in place.
bytes=$(printf '%s\n' "$computed" | awk '{
  v = 0
  for (k = 1; k <= 8; k++) v = v * 16 + index("0123456789ABCDEF", substr($1, k, 1)) - 1
  for (k = 0; k < 4; k++) { printf "\\%03o", v % 256; v = int(v / 256) }
}')
# shellcheck disable=SC2059
printf "$bytes" | dd of="$image" bs=1 seek="$field" conv=notrunc 2>/dev/null
