#!/usr/bin/env bash
# A signed configured exe: install-log configure refuses it (exit code 1, a
# message that says to sign after configuring, nothing written), and
# configure --show still reads its configuration.
#   configure_signed_test.sh TOOL SIGNED_EXE
set -uo pipefail
tool=${1:?usage: configure_signed_test.sh TOOL SIGNED_EXE}
signed=${2:?}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() {
  echo "configure_signed_test: $*" >&2
  status=1
}

refusal=$("$tool" configure "$signed" -o "$tmp/out.exe" --exit-codes 2>&1)
code=$?
printf '%s\n' "$refusal"
[ "$code" -eq 1 ] || fail "configuring a signed exe ended with $code, not 1"
[ ! -e "$tmp/out.exe" ] || fail "configuring a signed exe wrote a file"
printf '%s\n' "$refusal" | grep -F 'configure the unsigned exe, then sign' >/dev/null \
  || fail "the refusal does not say to sign after configuring"

shown=$("$tool" configure --show "$signed")
code=$?
[ "$code" -eq 0 ] || fail "--show of a signed exe ended with $code"
printf '%s\n' "$shown" | grep -F 'language ja (0x0411), the fallback:' >/dev/null || fail "--show: no configuration"
printf '%s\n' "$shown" | grep -x 'signed: yes' >/dev/null || fail "--show does not tell the signature"
[ "$status" -eq 0 ] && echo "configure_signed_test: refused and shown"
exit "$status"
