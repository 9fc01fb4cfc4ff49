#!/usr/bin/env bash
# scripts/release.sh in a repository made from the current sources: the
# folder holds both images of the exe and the NSIS plugin of the tree's own build and the
# installer-side files
# that the sources have, sums that check and a README; the archive holds that
# folder under fixed owners and times, and a second run gives its very bytes;
# a working tree with changes is refused; another project version names the
# release and is the one in the version resource.
#   release_test.sh PROJECT_VERSION EARLIER_EXE WORK_DIR
set -euo pipefail
version=${1:?usage: release_test.sh PROJECT_VERSION EARLIER_EXE WORK_DIR}
earlier=$(realpath "${2:?}")
work=$(realpath -m "${3:?}")
root=$(cd "$(dirname "$0")/../.." && pwd)

status=0
fail() {
  echo "release_test: $*" >&2
  status=1
}
commit_all() { # MESSAGE
  git add -A
  GIT_AUTHOR_DATE=@1700000000 GIT_COMMITTER_DATE=@1700000000 \
    git -c user.name="Release test" -c user.email=release-test@localhost commit -q -m "$1"
}
release() { # LOG
  scripts/release.sh >"$1" 2>&1 || { cat "$1" >&2; return 1; }
}

rm -rf "$work"
repo=$work/repo
mkdir -p "$repo"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
   xargs -0 cp --parents -t "$repo")
cd "$repo"
git init -q
commit_all "the sources under test"

release "$work/first.log"
name=uninstaller-$version
out=dist/$name
cmp -s "$earlier" "$out/Uninstall.exe" || fail "the released exe is not the tree's build"
cmp -s "$(dirname "$earlier")/configurable/Uninstall.exe" "$out/configurable/Uninstall.exe" ||
  fail "the released configurable/Uninstall.exe is not the tree's build"
# The plugin the include runs, as the tree builds it, beside the exe.
plugin=$(dirname "$earlier")/UninstallerRules.dll
cmp -s "$plugin" "$out/UninstallerRules.dll" || fail "the release's UninstallerRules.dll is not the tree's build"
for file in $(find installer/nsis installer/example -type f 2>/dev/null); do
  shipped=$out/${file#installer/}
  if [ -f "$file" ]; then
    cmp -s "$file" "$shipped" || fail "$shipped is not $file"
  elif [ -e "$shipped" ]; then
    fail "$shipped is in the release, but not in the sources"
  fi
done
# The example builds in the release folder as it stands, with the released exe.
if [ -f "$out/example/example.nsi" ] && command -v makensis >/dev/null; then
  cp -r "$out" "$work/unpacked"
  if makensis -V2 "$work/unpacked/example/example.nsi" >"$work/makensis.log" 2>&1; then
    [ -f "$work/unpacked/example/DemoSetup.exe" ] || fail "the released example wrote no DemoSetup.exe"
  else
    cat "$work/makensis.log" >&2
    fail "the released example does not build"
  fi
fi
cmp -s scripts/sign.sh "$out/sign.sh" || fail "the release has no sign.sh of the sources"
# The scripts and the Linux tool run as they are unpacked.
for file in sign.sh install-log; do
  [ ! -e "$out/$file" ] || [ -x "$out/$file" ] || fail "$out/$file is not executable"
done
code=0
"$out/sign.sh" >/dev/null 2>&1 || code=$?
[ "$code" -eq 2 ] || fail "the released sign.sh, run without arguments, ended with $code, not its usage"
(cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not check"
listed=$(cut -c 67- "$out/SHA256SUMS")
present=$(cd "$out" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort)
[ "$listed" = "$present" ] || fail "SHA256SUMS lists \"$listed\", the folder has \"$present\""
grep -q -F "Uninstall.exe $version, for authors" "$out/README.txt" || fail "README.txt names no version"
grep -q -F "$(git rev-parse HEAD)" "$out/README.txt" || fail "README.txt names no commit"
grep -q '@[A-Z]*@' "$out/README.txt" && fail "README.txt keeps a placeholder"

archived=$(tar -tzf "$out.tar.gz" | grep -v '/$' | sed "s|^$name/||" | LC_ALL=C sort)
[ "$archived" = "$(printf '%s\nSHA256SUMS' "$present" | LC_ALL=C sort)" ] \
  || fail "the archive holds \"$archived\""
owners=$(tar --numeric-owner -tvzf "$out.tar.gz" | awk '{ print $2 }' | sort -u)
[ "$owners" = "0/0" ] || fail "archive owners: $owners"
times=$(TZ=UTC tar --full-time -tvzf "$out.tar.gz" | awk '{ print $4, $5 }' | sort -u)
[ "$times" = "$(TZ=UTC date -d @1700000000 '+%F %T')" ] || fail "archive times: $times"

[ "$(cat dist/SHA256SUMS)" = "$(cd dist && sha256sum "$name.tar.gz")" ] ||
  fail "dist/SHA256SUMS is not the archive's sum: $(cat dist/SHA256SUMS)"
cp "$out.tar.gz" "$work/first.tar.gz"
sleep 1
release "$work/second.log"
cmp -s "$work/first.tar.gz" "$out.tar.gz" || fail "a second run gives another archive"

printf '\n' >>README.md
if bash scripts/release.sh >"$work/dirty.log" 2>&1; then
  fail "a working tree with changes was released"
fi
git checkout -q README.md

sed -i 's/^project(Uninstaller VERSION [0-9.]*/project(Uninstaller VERSION 7.6.5/' CMakeLists.txt
commit_all "another version"
release "$work/version.log"
i686-w64-mingw32-windres -i dist/uninstaller-7.6.5/Uninstall.exe -O rc |
  grep -F 'VALUE "ProductVersion", "7.6.5.0"' >/dev/null || fail "release 7.6.5 carries another version"
(cd dist && sha256sum --quiet -c SHA256SUMS) || fail "dist/SHA256SUMS does not check"
[ "$(cut -c 67- dist/SHA256SUMS)" = "$(printf '%s\n' "$name.tar.gz" uninstaller-7.6.5.tar.gz |
                                        LC_ALL=C sort)" ] ||
  fail "dist/SHA256SUMS does not list both archives: $(cat dist/SHA256SUMS)"

if [ "$status" -eq 0 ]; then
  grep '^release:' "$work/first.log"
  rm -rf "$work"
fi
exit "$status"
