#!/usr/bin/env bash
# The release package as a user gets it: the zip and its checksum file, what
# the zip holds, and the program run from a fresh folder it was unpacked into
# (its window shows, lumaret-cli answers "status").
#   package_test.sh <package.zip> <version> <work folder> <screenshot.png>
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
zip=$1
version=$2
work=$3
shot=$4
source "$here/tests/scripts/window_picture.sh"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ -f "$zip" ] || fail "no package $zip: build the package target first (cmake --build --preset win64 --target package)"
[ -f "$zip.sha256" ] || fail "no checksum file $zip.sha256"
name=$(basename "$zip")
grep -Eq "^[0-9a-f]{64}  $name\$" "$zip.sha256" || fail "$zip.sha256 is not one sha256sum line for $name: $(cat "$zip.sha256")"
(cd "$(dirname "$zip")" && sha256sum --quiet -c "$name.sha256") || fail "the checksum does not match $name"

rm -rf "$work" "$shot"
mkdir -p "$work"
(cd "$work" && cmake -E tar xf "$zip") || fail "$name does not unpack"
folder=$work/${name%.zip}
[ -d "$folder" ] || fail "$name holds no folder ${name%.zip}"

# Exactly the programs, the read-me and the two picture folders as the
# project keeps them.
expected=$( (cd "$here/assets" && find Photos Images -type f; printf '%s\n' lumaret.exe lumaret-cli.exe ReadMe.txt) | sort)
actual=$(cd "$folder" && find . -type f | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || fail "the package holds"$'\n'"$actual"$'\n'"instead of"$'\n'"$expected"
while IFS= read -r picture; do
    cmp -s "$here/assets/$picture" "$folder/$picture" || fail "$picture differs from assets/$picture"
done < <(cd "$here/assets" && find Photos Images -type f)

# The read-me opens in Notepad on Windows 8 too (CR LF line ends) and names
# this version; both programs' version resources carry the same version and
# their own file names, and both manifests ask to run as invoked (a 32-bit
# program that names no execution level has its writes redirected into the
# user's virtual store).
readme=$folder/ReadMe.txt
[ "$(grep -c $'\r$' "$readme")" -eq "$(wc -l <"$readme")" ] || fail "ReadMe.txt has lines without CR LF"
grep -q "^Lumaret $version " "$readme" || fail "ReadMe.txt does not name version $version"
for program in lumaret.exe lumaret-cli.exe; do
    strings -el "$folder/$program" | grep -qx "$version.0.0" || fail "$program's version resource is not $version.0.0"
    strings -el "$folder/$program" | grep -qx "$program" || fail "$program's version resource does not name $program"
    strings "$folder/$program" | grep -q 'requestedExecutionLevel level="asInvoker"' ||
        fail "$program's manifest names no execution level"
done

# The unpacked program runs from its own folder: its window shows, with the
# banner of the packaged Photos folder.
"$here/scripts/wine-shot" win10 "$shot" "$folder/lumaret.exe" || fail "the unpacked lumaret.exe showed no window"
expect_window_picture "$shot"

# The unpacked console program answers: exit code 0 or 1 and a verdict.
status=0
output=$("$here/scripts/wine-run" win10 "$folder/lumaret-cli.exe" status 2>&1) || status=$?
[ "$status" -le 1 ] || fail "lumaret-cli status exited with $status: $output"
grep -q "^Verdict: " <<<"${output//$'\r'/}" || fail "lumaret-cli status printed no verdict: $output"
echo "package $name: checksum, contents, window and lumaret-cli status as expected"
rm -rf "$work"
