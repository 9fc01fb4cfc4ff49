#!/usr/bin/env bash
# The release for authors of installers, built from the commit checked out:
#   dist/uninstaller-VERSION/         Uninstall.exe (plain) and
#                                     configurable/Uninstall.exe, the installer-side files
#                                     that this commit has (the NSIS include and
#                                     its plugin, install-log), sign.sh,
#                                     README.txt, SHA256SUMS
#   dist/uninstaller-VERSION.tar.gz   that folder, the same bytes from every run
#   dist/SHA256SUMS                   the SHA-256 of each archive in dist/
# VERSION is the CMake project version, which the version resource carries.
# Refuses a working tree with changes, and builds from `git archive` of HEAD
# in build/release, so that nothing but the commit goes in. Each link checks
# its image (size, imports, resources, header: scripts/check-budget.sh).
# Needs what scripts/install-deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ -n "$(git status --porcelain)" ]; then
  git status --short >&2
  echo "release: the working tree has changes; commit or stash them first" >&2
  exit 1
fi
commit=$(git rev-parse HEAD)
# Every time inside the release is the commit's.
epoch=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH=$epoch

work=$root/build/release
src=$work/src
rm -rf "$work"
mkdir -p "$src"
git archive HEAD | tar -x -C "$src"
cd "$src"

version=$(sed -n 's/^project(Uninstaller VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [ -z "$version" ]; then
  echo "release: no project version in CMakeLists.txt" >&2
  exit 1
fi

# No build path reaches a binary that keeps debug information.
prefix_map="-ffile-prefix-map=$src=."
configure() { # PRESET
  cmake --preset "$1" -DCMAKE_C_FLAGS="$prefix_map" -DCMAKE_CXX_FLAGS="$prefix_map" >/dev/null
}
configure windows-i686
targets=(Uninstall UninstallConfigurable)
for target in install-log UninstallerRules; do
  if cmake --build --preset windows-i686 --target help | grep "^$target:" >/dev/null; then
    targets+=("$target")
  fi
done
cmake --build --preset windows-i686 --target "${targets[@]}"
# The host tools' preset, once the tree has one: the preset whose build tree is build/tools.
tools_preset=$(python3 -c '
import json, sys
for preset in json.load(open("CMakePresets.json"))["configurePresets"]:
    if preset.get("binaryDir") == "${sourceDir}/build/tools":
        print(preset["name"])
')
if [ -n "$tools_preset" ]; then
  configure "$tools_preset"
  cmake --build --preset "$tools_preset"
fi

quad=$version
while [ "$(printf '%s' "$quad" | tr -cd . | wc -c)" -lt 3 ]; do quad=$quad.0; done
for image in Uninstall.exe configurable/Uninstall.exe; do
  if ! i686-w64-mingw32-windres -i "build/windows-i686/$image" -O rc |
       grep -F "VALUE \"ProductVersion\", \"$quad\"" >/dev/null; then
    echo "release: the version resource of $image does not say $quad" >&2
    exit 1
  fi
done

# What goes in: path in the build, path in the release, what it is.
contents=(
  "build/windows-i686/Uninstall.exe|Uninstall.exe|the plain uninstaller (unsigned): no options"
  "build/windows-i686/configurable/Uninstall.exe|configurable/Uninstall.exe|the uninstaller to configure (unsigned)"
  "build/windows-i686/UninstallerRules.dll|UninstallerRules.dll|the NSIS include's plugin (32-bit, Unicode)"
  "build/tools/install-log|install-log|install-log, Linux x86-64"
  "build/windows-i686/tools/install-log.exe|install-log.exe|install-log, Windows console"
  "scripts/sign.sh|sign.sh|Authenticode signing on Linux (needs osslsigncode)"
)
# The NSIS include (the file scripts include, and its parts) and the example
# installers with their payload: makensis example/example.nsi (or
# example/per_user.nsi, for one user) builds it in the
# release folder as it stands.
while IFS= read -r file; do
  case $file in
    */uninstaller.nsh) what="the NSIS include for installer scripts" ;;
    installer/nsis/*) what="a part of the NSIS include" ;;
    installer/example/*.nsi) what="an example NSIS installer script" ;;
    *) what="the example's payload" ;;
  esac
  contents+=("$file|${file#installer/}|$what")
done < <(for folder in installer/nsis installer/example; do
           [ ! -d "$folder" ] || find "$folder" -type f | LC_ALL=C sort
         done)
name=uninstaller-$version
dist=$root/dist
out=$dist/$name
rm -rf "$out" "$out.tar.gz"
mkdir -p "$out"
listing=()
left_out=()
for entry in "${contents[@]}"; do
  IFS='|' read -r from to what <<<"$entry"
  if [ ! -f "$from" ]; then
    left_out+=("$to")
    continue
  fi
  mkdir -p "$(dirname "$out/$to")"
  cp "$from" "$out/$to"
  if [ -x "$from" ]; then chmod 0755 "$out/$to"; else chmod 0644 "$out/$to"; fi
  listing+=("$(printf '  %-22s %s' "$to" "$what")")
done
listing+=("$(printf '  %-22s %s' README.txt "this text")")
listing+=("$(printf '  %-22s %s' SHA256SUMS "the SHA-256 of every other file")")

while IFS= read -r line; do
  if [ "$line" = "@FILES@" ]; then
    printf '%s\n' "${listing[@]}"
  else
    line=${line//@VERSION@/$version}
    printf '%s\n' "${line//@COMMIT@/$commit}"
  fi
done <docs/release-readme.txt >"$out/README.txt"
chmod 0644 "$out/README.txt"

(cd "$out" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort |
   xargs -d '\n' sha256sum >SHA256SUMS)
chmod 0644 "$out/SHA256SUMS"

# The archive: names sorted, times the commit's, owner and modes fixed, and
# no name or time in the gzip header.
find "$out" -type d -exec chmod 0755 {} +
find "$out" -exec touch -h -d "@$epoch" {} +
tar -C "$dist" --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
  --format=gnu -cf - "$name" | gzip -9 -n >"$out.tar.gz"
touch -d "@$epoch" "$out.tar.gz"
# Beside the archives, their sums, for a download to be checked before it is unpacked.
(cd "$dist" && find . -maxdepth 1 -type f -name 'uninstaller-*.tar.gz' -printf '%P\n' |
   LC_ALL=C sort | xargs -d '\n' sha256sum >SHA256SUMS)

echo "release: $out/"
(cd "$out" && sed 's/^/release:   /' SHA256SUMS)
if [ ${#left_out[@]} -gt 0 ]; then
  echo "release: left out, not in this commit: ${left_out[*]}"
fi
echo "release: $out.tar.gz $(sha256sum "$out.tar.gz" | cut -d ' ' -f 1)"
echo "release: $dist/SHA256SUMS"
