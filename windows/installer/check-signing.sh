#!/usr/bin/env bash
# The signed build of the setup programs, run by CTest:
#   check-signing.sh WORKDIR IDL TYPELIB REGISTRY_NSH VERSION PUBLISHER [--skip REASON]
# Makes a throwaway self-signed code-signing certificate, builds both setup
# programs signed with it (make-setup.sh with the same arguments, the setups
# in a temporary folder), and verifies the signature of each setup and of every
# program, library and uninstaller packed in it against that certificate.
# Under Wine64, where it runs, the signed 64-bit setup installs and its
# uninstaller, signed as written, removes it again, silently: signing leaves
# both intact.
# A certificate given without its key is refused before anything is built.
# Exit status 77, with the reason, where MinGW, NSIS, 7-Zip, OpenSSL or
# osslsigncode is missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
setup_args=("${@:1:6}")
shift 6

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
[ "${1:-}" = --skip ] && skip "$2"
for tool in openssl osslsigncode 7zz; do
    command -v "$tool" >/dev/null || skip "$tool not found (Debian packages openssl, osslsigncode, 7zip)"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vemra-signing.XXXXXX") || fail "cannot make a temporary folder"
prefix=$tmp/prefix
wine=${VEMRA_WINE-$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null || command -v wine)}
wineserver=$(command -v wineserver || ls /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver 2>/dev/null | head -n1)
cleanup() {
    [ -n "$wineserver" ] && [ -d "$prefix" ] && WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1
    rm -rf "$tmp"
}
trap cleanup EXIT

# Half a signing set-up is refused, and says what is missing.
unset VEMRA_SIGN_CERT VEMRA_SIGN_KEY VEMRA_SIGN_TIMESTAMP
touch "$tmp/certificate-only.pem"
output=$(VEMRA_SIGN_CERT=$tmp/certificate-only.pem "$here/make-setup.sh" "${setup_args[@]}" --output "$tmp/refused" 2>&1)
status=$?
[ "$status" = 77 ] && { echo "$output"; exit 77; }
[ "$status" = 1 ] && grep -qF "its private key (SIGN_KEY)" <<<"$output" ||
    { echo "$output"; fail "a certificate without its key was not refused (exit $status)"; }
[ ! -e "$tmp/refused" ] || fail "a refused signing build left $tmp/refused"
echo "A certificate without its key: refused"

cert=$tmp/certificate.pem key=$tmp/key.pem subject="VEMRA throwaway signing test"
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 2 -subj "/CN=$subject" \
        -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
        -keyout "$key" -out "$cert" >"$tmp/openssl.log" 2>&1 || { cat "$tmp/openssl.log"; fail "openssl req"; }

made=$(VEMRA_SIGN_CERT=$cert VEMRA_SIGN_KEY=$key "$here/make-setup.sh" "${setup_args[@]}" --output "$tmp/setups")
status=$?
echo "$made"
[ "$status" = 0 ] || exit "$status"
setup64=$(tail -n2 <<<"$made" | head -n1) setup32=$(tail -n1 <<<"$made")

failed=0
verify() { # FILE
    local result
    if result=$(osslsigncode verify -in "$1" -CAfile "$cert" 2>&1) && grep -qF "$subject" <<<"$result"; then
        echo "Signed and verified: ${1#"$tmp/"}"
    else
        echo "$result"
        echo "FAILED: ${1#"$tmp/"}: no valid signature by the test certificate"
        failed=1
    fi
}
for setup in "$setup64" "$setup32"; do
    verify "$setup"
    files=$tmp/unpacked/$(basename "$setup" .exe)
    7zz x -y -o"$files" "$setup" >/dev/null || fail "7zz cannot unpack $setup"
    packed=$(find "$files" -type f \( -name '*.exe' -o -name '*.dll' -o -name '*.xll' \) ! -path '*/$PLUGINSDIR/*' |
             sort)
    # The calculator, the library, the uninstaller, the x86 worksheet add-in; the
    # 64-bit setup's 32-bit library and x64 add-in.
    expected=4
    [ "$setup" = "$setup64" ] && expected=6
    [ "$(wc -l <<<"$packed")" = "$expected" ] || { echo "$packed"; fail "$(basename "$setup") does not pack $expected programs"; }
    while read -r file; do verify "$file"; done <<<"$packed"
    # The extension's Windows libraries, signed in the copy the setup carries.
    python3 "$here/oxt-libraries.py" take "$files/vemra.oxt" "$files/oxt" || fail "cannot unpack $files/vemra.oxt"
    for dll in "$files"/oxt/windows-x64/vemra.dll "$files"/oxt/windows-x86/vemra.dll; do verify "$dll"; done
done
[ "$failed" = 0 ] || fail "see the lines above"

# The signed setup as a user runs it.
if [ -z "$wine" ] || [ ! -x "$wine" ]; then
    echo "Wine not found: the signed setup was not run"
else
    export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8 DISPLAY=
    unset WINEARCH
    run_wine() { timeout 300 "$wine" "$@" 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }
    settle() { [ -z "$wineserver" ] || timeout 300 "$wineserver" -w; }
    run_wine cmd /c ver >/dev/null || skip "Wine cannot start here: $wine cmd /c ver failed"
    installed="$prefix/drive_c/Program Files/VEMRA"
    cp "$setup64" "$prefix/drive_c/setup.exe" || fail "cannot copy the setup program"
    run_wine 'C:\setup.exe' /S || fail "the signed setup failed (exit $?)"
    settle
    cmp -s "$installed/VEMRA2Calculator.exe" "$tmp/setups/signed/x86_64/VEMRA2Calculator.exe" ||
        fail "the signed setup did not install the signed calculator"
    run_wine reg query 'HKCR\VEMRACore.VEMRA\CLSID' /ve >/dev/null || fail "the signed setup did not register VEMRACore"
    # The uninstaller as the setup writes it, signed as well.
    verify "$installed/Uninstall VEMRA2 Calculator.exe"
    [ "$failed" = 0 ] || fail "the installed uninstaller is not signed"
    run_wine "C:\\Program Files\\VEMRA\\Uninstall VEMRA2 Calculator.exe" /S || fail "the signed uninstaller failed (exit $?)"
    settle
    [ ! -e "$installed" ] || fail "the signed uninstaller left ${installed#"$prefix/"}"
    echo "Under Wine: the signed setup installs, its signed uninstaller removes it"
fi
echo "PASSED: both setups signed, and every program, library and uninstaller in them, verified against the test certificate"
