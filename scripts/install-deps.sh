#!/usr/bin/env bash
# Installs what the builds and the Wine tests need on a Debian 12 machine.
# Safe to run again: apt skips what is already there.
set -euo pipefail

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    exec sudo -E "$0" "$@"
  fi
}
need_root "$@"

export DEBIAN_FRONTEND=noninteractive

stamp=/var/lib/uninstaller-deps.stamp
want="cmake g++ ninja-build libgtest-dev googletest \
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 \
  clang lld libclang-rt-14-dev clang-tidy cppcheck \
  wine wine64 xvfb xdotool x11-utils imagemagick locales strace procps python3"

# The Wine tests' locales: ANSI/OEM code pages 1252/850, 932/932 and 936/936.
locales="fr_FR.UTF-8 ja_JP.UTF-8 zh_CN.UTF-8 en_US.UTF-8"
have_locales() {
  local loc
  for loc in $locales; do
    locale -a 2>/dev/null | grep -qix "${loc%.UTF-8}.utf8" || return 1
  done
}

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want wine32:i386" ] && command -v wine >/dev/null \
   && [ -e /usr/lib/wine/wine ] && command -v i686-w64-mingw32-g++ >/dev/null && have_locales; then
  exit 0
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -q
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $want wine32:i386

for loc in $locales; do
  grep -qxF "$loc UTF-8" /etc/locale.gen || echo "$loc UTF-8" >> /etc/locale.gen
done
locale-gen >/dev/null

echo "$want wine32:i386" > "$stamp"
