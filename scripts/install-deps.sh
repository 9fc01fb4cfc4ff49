#!/usr/bin/env bash
# Installs what the builds, the Wine tests and the release need on a Debian 12
# machine. Safe to run again: apt installs only what is missing. Measured on
# a machine that has everything: apt-get update 1.8 s, apt-get install 2.6 s;
# locale-gen would add 7.6 s, so it runs only when a locale is missing.
set -euo pipefail

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    exec sudo -E "$0" "$@"
  fi
}
need_root "$@"

export DEBIAN_FRONTEND=noninteractive
# Several checkouts may run this at once: wait for the package lock, do not fail.
apt_options=(-qq -o DPkg::Lock::Timeout=600)

packages=(cmake g++ ninja-build libgtest-dev googletest
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686
  clang lld llvm libclang-rt-14-dev clang-tidy cppcheck
  wine wine64 wine32:i386 xvfb xdotool x11-utils imagemagick locales strace procps python3
  osslsigncode openssl nsis)

if ! dpkg --print-foreign-architectures | grep -x i386 >/dev/null; then
  dpkg --add-architecture i386
fi
echo "install-deps: ${#packages[@]} packages through apt (it skips those installed)"
apt-get update "${apt_options[@]}"
apt-get install -y --no-install-recommends "${apt_options[@]}" "${packages[@]}"

# The Wine tests need the French, Japanese and Chinese locales (ANSI/OEM code
# pages 1252/850, 932/932, 936/936).
missing=no
for locale in fr_FR ja_JP zh_CN en_US; do
  grep -qxF "$locale.UTF-8 UTF-8" /etc/locale.gen || echo "$locale.UTF-8 UTF-8" >> /etc/locale.gen
  locale -a | grep -x "$locale.utf8" >/dev/null || missing=yes
done
if [ "$missing" = yes ]; then
  locale-gen >/dev/null
fi
