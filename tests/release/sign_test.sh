#!/usr/bin/env bash
# scripts/sign.sh with a throwaway self-signed certificate, offline: signs the
# exe from a PKCS#12 file and from a key and certificate, verifies each
# signature against that certificate (and sees it refused against another),
# removes it again and gets the unsigned bytes back. Leaves the signed exe as
# OUT_DIR/Uninstall.exe for the Wine smoke test.
#   sign_test.sh UNSIGNED_EXE OUT_DIR
set -euo pipefail
exe=${1:?usage: sign_test.sh UNSIGNED_EXE OUT_DIR}
out=${2:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
osslsigncode=${OSSLSIGNCODE:-osslsigncode}
echo "sign_test: $("$osslsigncode" --version 2>&1 | head -n 1)"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
make_cert() { # NAME COMMON_NAME
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$2" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$tmp/$1.key" -out "$tmp/$1.pem" 2>/dev/null
}
make_cert signer "Throwaway test signer"
make_cert stranger "Someone else"
printf 'throwaway pass\n' >"$tmp/password"
openssl pkcs12 -export -inkey "$tmp/signer.key" -in "$tmp/signer.pem" \
  -passout file:"$tmp/password" -out "$tmp/signer.p12"

status=0
fail() {
  echo "sign_test: $*" >&2
  status=1
}
bash "$root/scripts/sign.sh" --pkcs12 "$tmp/signer.p12" --password-file "$tmp/password" \
  "$exe" "$tmp/from-pkcs12.exe"
bash "$root/scripts/sign.sh" --cert "$tmp/signer.pem" --key "$tmp/signer.key" \
  "$exe" "$tmp/from-key.exe"

for signed in "$tmp/from-pkcs12.exe" "$tmp/from-key.exe"; do
  what=${signed##*/}
  if ! report=$("$osslsigncode" verify -in "$signed" -CAfile "$tmp/signer.pem" 2>&1); then
    printf '%s\n' "$report" >&2
    fail "$what: the signature does not verify against its certificate"
  fi
  printf '%s\n' "$report" | grep -E '^ *Message digest algorithm *: SHA256' >/dev/null \
    || fail "$what: the file digest is not SHA-256"
  printf '%s\n' "$report" | grep 'Subject: /CN=Throwaway test signer' >/dev/null \
    || fail "$what: the signer is not the throwaway certificate"
  printf '%s\n' "$report" | grep -i 'invalid PE checksum' >/dev/null \
    && fail "$what: the signed file's PE checksum is wrong"
  if "$osslsigncode" verify -in "$signed" -CAfile "$tmp/stranger.pem" >/dev/null 2>&1; then
    fail "$what: the signature verifies against a certificate that did not make it"
  fi
  "$osslsigncode" remove-signature -in "$signed" -out "$tmp/unsigned.exe" >/dev/null 2>&1
  cmp -s "$exe" "$tmp/unsigned.exe" || fail "$what: without its signature it is not the unsigned exe"
  rm -f "$tmp/unsigned.exe"
done

if bash "$root/scripts/sign.sh" --cert "$tmp/signer.pem" --key "$tmp/signer.key" \
     "$tmp/from-key.exe" "$tmp/twice.exe" 2>/dev/null; then
  fail "sign.sh signed a signed exe once more"
fi

mkdir -p "$out"
cp "$tmp/from-key.exe" "$out/Uninstall.exe"
[ "$status" -eq 0 ] && echo "sign_test: signed, verified and unsigned again"
exit "$status"
