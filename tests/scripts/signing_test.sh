#!/usr/bin/env bash
# Signing with a certificate: a throwaway self-signed certificate made with
# openssl, its password in a file, given to the build's own packaging (CPack
# with the build's configuration, writing into a folder of the test): the
# two programs in the zip, the same programs inside the installer package and
# the package itself carry an intact Authenticode signature of that
# certificate; a file changed after signing fails the check; the password
# shows in no output.
#   signing_test.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ -f "$build/CPackConfig.cmake" ] || fail "$build has no CPack configuration"
work=$(mktemp -d "$build/signing-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

subject="Lumaret throwaway signing $$ $RANDOM"
openssl rand -hex 16 >"$work/password"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$subject" \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null || fail "openssl could not make a certificate"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signing.pfx" \
    -passout "file:$work/password" || fail "openssl could not make the PKCS#12 file"

output=$(cd "$build" && cpack --config CPackConfig.cmake -D "CPACK_LUMARET_SIGN_PFX=$work/signing.pfx" \
    -D "CPACK_LUMARET_SIGN_PASSWORD_FILE=$work/password" -D "CPACK_OUTPUT_FILE_PREFIX=$work/out" 2>&1) ||
    fail "packaging with the certificate failed:"$'\n'"$output"
! grep -qF "$(cat "$work/password")" <<<"$output" || fail "the packaging output shows the password"
grep -q 'Unsigned' <<<"$output" && fail "the packaging with a certificate says it is unsigned"

zip=$(find "$work/out" -maxdepth 1 -name 'lumaret-*.zip')
msi=$(find "$work/out" -maxdepth 1 -name 'lumaret-*.msi')
[ -f "$zip" ] && [ -f "$msi" ] || fail "the packaging wrote no zip and installer package: $(ls "$work/out")"
mkdir "$work/zip" "$work/msi"
(cd "$work/zip" && cmake -E tar xf "$zip")
msiextract -C "$work/msi" "$msi" >/dev/null
# msiextract names the 32-bit program folder "Program Files", the 64-bit one not at all.
installed=$(dirname "$(find "$work/msi" -path '*/Lumaret/lumaret.exe')")
signed=("$msi")
for program in lumaret.exe lumaret-cli.exe; do
    signed+=("$(find "$work/zip" -name "$program")" "$installed/$program")
done

verify() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" 2>&1; }
for file in "${signed[@]}"; do
    [ -f "$file" ] || fail "no file $file"
    result=$(verify "$file") || fail "$(basename "$file") (${file#"$work"/}) does not verify:"$'\n'"$result"
    grep -q 'Signature verification: ok' <<<"$result" || fail "$(basename "$file"): $result"
    grep -qF "CN=$subject" <<<"$result" || fail "$(basename "$file") is not signed with the throwaway certificate: $result"
    grep -qi 'sha256' <<<"$result" || fail "$(basename "$file")'s signature is not SHA-256: $result"
done

# A byte changed after signing breaks the signature.
changed=$work/changed.exe
cp "$installed/lumaret.exe" "$changed"
printf 'X' | dd of="$changed" bs=1 seek=4096 conv=notrunc 2>/dev/null
verify "$changed" >/dev/null && fail "a program changed after signing still verifies"
echo "signing: ${#signed[@]} files signed with the throwaway certificate and verified; a changed file fails"
