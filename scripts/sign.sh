#!/usr/bin/env bash
# Signs Uninstall.exe with Authenticode (SHA-256) through osslsigncode (Debian
# 12: 2.5 from bookworm, 2.9 from backports; both work), with the signer's
# own certificate and key:
#   scripts/sign.sh --pkcs12 FILE.p12 [--password-file FILE] [OPTION...] IN OUT
#   scripts/sign.sh --cert CERT.pem --key KEY.pem [--password-file FILE] [OPTION...] IN OUT
# --cert may hold the certificate followed by its issuers (PEM), which then go
# into the signature. Options:
#   --timestamp URL   counter-signature of an RFC 3161 time-stamping
#                     authority, so that the signature stays valid after the
#                     certificate expires (needs the network)
#   --name TEXT       program name in the signature (default "Uninstall")
#   --url URL         the signer's web address in the signature
# The password (of the PKCS#12 file or the key) is read from a file, never
# taken on the command line. IN stays as it is and must be unsigned; OUT is
# written only when the signature is made and removing it again gives IN's
# bytes back. OSSLSIGNCODE names another osslsigncode binary.
set -euo pipefail

usage() {
  sed -n '/^#   scripts/p' "$0" >&2
  exit 2
}
osslsigncode=${OSSLSIGNCODE:-osslsigncode}
credentials=()
extra=()
name=Uninstall
while [ $# -gt 0 ]; do
  case $1 in
    --pkcs12) credentials+=(-pkcs12 "${2:?}"); shift 2 ;;
    --cert) credentials+=(-certs "${2:?}"); shift 2 ;;
    --key) credentials+=(-key "${2:?}"); shift 2 ;;
    --password-file) credentials+=(-readpass "${2:?}"); shift 2 ;;
    --timestamp) extra+=(-ts "${2:?}"); shift 2 ;;
    --name) name=${2:?}; shift 2 ;;
    --url) extra+=(-i "${2:?}"); shift 2 ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || usage
in=$1
out=$2
[ ${#credentials[@]} -gt 0 ] || usage
if [ "$(realpath -m "$in")" = "$(realpath -m "$out")" ]; then
  echo "sign: OUT must be another file than IN" >&2
  exit 2
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if "$osslsigncode" extract-signature -in "$in" -out "$tmp/existing" >/dev/null 2>&1; then
  echo "sign: $in is signed already; sign the unsigned exe" >&2
  exit 1
fi

"$osslsigncode" sign -h sha256 "${credentials[@]}" -n "$name" "${extra[@]}" \
  -in "$in" -out "$tmp/signed.exe" >"$tmp/log" 2>&1 || {
  cat "$tmp/log" >&2
  echo "sign: osslsigncode could not sign $in" >&2
  exit 1
}
"$osslsigncode" remove-signature -in "$tmp/signed.exe" -out "$tmp/unsigned.exe" >/dev/null 2>&1
if ! cmp -s "$in" "$tmp/unsigned.exe"; then
  echo "sign: without its signature the signed file is not $in any more" >&2
  exit 1
fi

mv "$tmp/signed.exe" "$out"
unsigned=$(wc -c <"$in")
signed=$(wc -c <"$out")
echo "sign: $out: $signed bytes, the signature adds $((signed - unsigned))"
