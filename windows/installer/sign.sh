#!/usr/bin/env bash
# Signs a Windows program, library or setup program in place with osslsigncode:
#   sign.sh FILE
# with the certificate (PEM or DER) in VEMRA_SIGN_CERT, its private key in
# VEMRA_SIGN_KEY and, where VEMRA_SIGN_TIMESTAMP names a time-stamping server,
# a time stamp from it, so that the signature outlives the certificate.
# makensis runs it on the uninstaller and the setup; make-setup.sh on the
# programs before they are packed.
set -euo pipefail

file=$1
: "${VEMRA_SIGN_CERT:?names the signing certificate}" "${VEMRA_SIGN_KEY:?names its private key}"
command -v osslsigncode >/dev/null || { echo "sign.sh: osslsigncode not found (Debian package osslsigncode)" >&2; exit 1; }
signed=$file.signed
trap 'rm -f "$signed"' EXIT
osslsigncode sign -certs "$VEMRA_SIGN_CERT" -key "$VEMRA_SIGN_KEY" -h sha256 -n "VEMRA2 Calculator" \
    ${VEMRA_SIGN_TIMESTAMP:+-ts "$VEMRA_SIGN_TIMESTAMP"} -in "$file" -out "$signed" >/dev/null
mv -f "$signed" "$file"
