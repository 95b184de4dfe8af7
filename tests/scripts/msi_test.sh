#!/usr/bin/env bash
# The Windows Installer package under Wine's own msiexec, in a fresh prefix
# with a stand-in viewer file: a plain install puts the package's files into
# Program Files\Lumaret with a Start-menu shortcut and an Add/Remove Programs
# entry and changes no association key; RESTORE (with DEFAULTS=1) leaves the
# registry as the console's restore of the same types and scope does and
# names the default-associations file in the policy; the uninstall gives
# back the keys as before and removes every file; a newer package replaces
# the installed one, an older one is refused; a restore that fails (viewer
# missing) fails the installation, which leaves no file behind. The registry
# is compared through the console's own snapshot.
#   msi_test.sh <package.msi> <lumaret-cli.exe> <version> <work folder>
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
msi=$1
cli=$2
version=$3
work=$4
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ -f "$msi" ] || fail "no package $msi: build the package target first (cmake --build --preset win64 --target package)"

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
export LUMARET_WINEPREFIX_ROOT=$work/wine LUMARET_NO_XVFB=1
export WINEPREFIX=$work/wine/win10 WINEDEBUG=-all
wine_run() { "$here/scripts/wine-run" win10 "$@"; }
wine_run cmd /c exit 0 >/dev/null # makes the prefix
drive=$WINEPREFIX/drive_c
folder="$drive/Program Files/Lumaret"
viewer="$drive/Program Files/Windows Photo Viewer"
mkdir -p "$viewer"
echo "stand-in" >"$viewer/photoviewer.dll"

# What the package holds, as msiextract unpacks it, and a newer package
# built from the same files.
mkdir -p "$work/content"
msiextract -C "$work/content" "$msi" >/dev/null || fail "msiextract cannot read $msi"
IFS=. read -r major minor _ <<<"$version"
newer_version=$major.$((minor + 1)).0.0
"$here/scripts/make-msi.sh" "$(msiinfo suminfo "$msi" | sed -n 's/^Template: \([a-z0-9]*\);.*/\1/p')" \
    "$newer_version" "$work/content/Lumaret" "$work/newer.msi" >/dev/null
cp "$msi" "$drive/lumaret.msi"
cp "$work/newer.msi" "$drive/newer.msi"
cp "$cli" "$drive/cli.exe"

msiexec_run() { # expected exit: 0 or "fail"; then msiexec's arguments
    local expect=$1 status=0
    shift
    wine_run msiexec "$@" /qn /l*v 'C:\msi.log' >/dev/null 2>&1 || status=$?
    if [ "$expect" = 0 ] && [ $status -ne 0 ]; then
        fail "msiexec $* exited with $status; log: $(tr -d '\r' <"$drive/msi.log" | grep -i 'error\|return value 3\|returned' | head -5)"
    fi
    if [ "$expect" = fail ] && [ $status -eq 0 ]; then fail "msiexec $* succeeded, but should have failed"; fi
    return 0
}
# The registry as the console's snapshot shows it, without its comment lines
# (they say when it was taken).
snapshot() {
    wine_run 'C:\cli.exe' snapshot --file 'C:\snapshot.reg' >/dev/null || fail "lumaret-cli snapshot failed"
    iconv -f UTF-16LE -t UTF-8 "$drive/snapshot.reg" | tr -d '\r' | grep -v '^;'
}
same_registry() { # label, expected snapshot text
    local now
    now=$(snapshot)
    [ "$now" = "$2" ] || fail "$1: the registry differs:"$'\n'"$(diff <(echo "$2") <(echo "$now") | head -20)"
}
uninstall_entries() { # the Add/Remove Programs entries named Lumaret, as "DisplayVersion Publisher"
    local key
    wine_run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' 2>/dev/null | tr -d '\r' | grep '^HKEY' |
        while IFS= read -r key; do
            local values
            values=$(wine_run reg query "$key" 2>/dev/null | tr -d '\r')
            grep -Eq '^\s+DisplayName\s+REG_SZ\s+Lumaret$' <<<"$values" || continue
            echo "$(sed -nE 's/^\s+DisplayVersion\s+REG_SZ\s+//p' <<<"$values") $(sed -nE 's/^\s+Publisher\s+REG_SZ\s+//p' <<<"$values")"
        done
}
installed_files() { (cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }
policy_value() {
    wine_run reg query 'HKLM\SOFTWARE\Policies\Microsoft\Windows\System' /v DefaultAssociationsConfiguration 2>/dev/null |
        tr -d '\r' | sed -nE 's/^\s+DefaultAssociationsConfiguration\s+REG_SZ\s+//p'
}
expect_nothing_installed() { # label
    [ ! -e "$folder" ] || fail "$1: Program Files\\Lumaret is still there: $(installed_files | tr '\n' ' ')"
    [ -z "$(find "$drive" -iname 'Lumaret.lnk')" ] || fail "$1: the Start-menu shortcut is still there"
    [ -z "$(uninstall_entries)" ] || fail "$1: an Add/Remove Programs entry is still there"
}

before=$(snapshot)
expected_files=$( (cd "$work/content/Lumaret" && find . -type f | sed 's|^\./||' | LC_ALL=C sort))

# A plain install: the files, the shortcut, the entry; no association key.
msiexec_run 0 /i 'C:\lumaret.msi'
[ "$(installed_files)" = "$expected_files" ] ||
    fail "the installed files are"$'\n'"$(installed_files)"$'\n'"instead of"$'\n'"$expected_files"
while IFS= read -r file; do
    cmp -s "$work/content/Lumaret/$file" "$folder/$file" || fail "the installed $file differs from the package's"
done <<<"$expected_files"
shortcut=$(find "$drive" -iname 'Lumaret.lnk')
grep -q 'Start Menu/Programs/Lumaret.lnk$' <<<"$shortcut" || fail "no Start-menu shortcut (found: '$shortcut')"
link_text=$(strings -a "$shortcut")
grep -qiF 'C:\Program Files\Lumaret\lumaret.exe' <<<"$link_text" || fail "the shortcut does not lead to lumaret.exe"
[ "$(uninstall_entries)" = "$version.0.0 Morvane" ] || fail "Add/Remove Programs shows '$(uninstall_entries)', not one entry '$version.0.0 Morvane'"
[ -z "$(policy_value)" ] || fail "a plain install set the default-associations policy"
same_registry "after an install without RESTORE" "$before"
msiexec_run 0 /x 'C:\lumaret.msi'
expect_nothing_installed "after the uninstall of a plain install"
same_registry "after the uninstall of a plain install" "$before"

# RESTORE and DEFAULTS: the console's restore of the same types and scope,
# the default-associations file named in the policy; all taken back again.
msiexec_run 0 /i 'C:\lumaret.msi' RESTORE=jpeg,gif DEFAULTS=1
restored=$(snapshot)
[ "$restored" != "$before" ] || fail "RESTORE=jpeg,gif changed nothing"
[ "$(policy_value)" = 'C:\Program Files\Lumaret\viewer-defaults.xml' ] || fail "DEFAULTS=1 set the policy to '$(policy_value)'"
grep -q 'Identifier=".jpg" ProgId="PhotoViewer.FileAssoc.Jpeg"' "$folder/viewer-defaults.xml" ||
    fail "viewer-defaults.xml names no .jpg association: $(cat "$folder/viewer-defaults.xml")"
! grep -q 'Identifier=".png"' "$folder/viewer-defaults.xml" || fail "viewer-defaults.xml names a type RESTORE did not ask for"
msiexec_run 0 /x 'C:\lumaret.msi'
expect_nothing_installed "after the uninstall of an install with RESTORE"
same_registry "after the uninstall of an install with RESTORE" "$before"
[ -z "$(policy_value)" ] || fail "the uninstall left the default-associations policy"
wine_run 'C:\cli.exe' restore --types jpeg,gif --scope machine >/dev/null || fail "the console's restore failed"
same_registry "the console's restore of jpeg,gif (machine) against the package's" "$restored"
wine_run 'C:\cli.exe' undo >/dev/null || fail "the console's undo failed"
same_registry "after the console's undo" "$before"

# A newer package replaces the installed one in place; an older one is then
# refused.
msiexec_run 0 /i 'C:\lumaret.msi'
msiexec_run 0 /i 'C:\newer.msi'
[ "$(uninstall_entries)" = "$newer_version Morvane" ] || fail "after the upgrade Add/Remove Programs shows '$(uninstall_entries)'"
[ "$(installed_files)" = "$expected_files" ] || fail "after the upgrade the installed files are $(installed_files | tr '\n' ' ')"
msiexec_run fail /i 'C:\lumaret.msi'
# The launch condition refuses it (its message, which Wine's log leaves out,
# is checked in the package's tables); Wine logs a failed action with 0,
# Windows with 3.
grep -Eq 'LaunchConditions\. Return value [03]\.' <<<"$(tr -d '\r' <"$drive/msi.log")" ||
    fail "the downgrade was not refused by the launch condition"
[ "$(uninstall_entries)" = "$newer_version Morvane" ] || fail "the refused downgrade changed the installed version"
msiexec_run 0 /x 'C:\newer.msi'
expect_nothing_installed "after the uninstall of the upgraded install"

# A restore that fails (no viewer, no --force: exit code 4) fails the
# installation, which is rolled back.
rm "$viewer/photoviewer.dll"
msiexec_run fail /i 'C:\lumaret.msi' RESTORE=jpeg,gif
expect_nothing_installed "after an installation whose restore failed"
same_registry "after an installation whose restore failed" "$before"
# RESTORE with a space would add an option to the restore's command line
# (here --force, which would restore without the viewer): refused.
msiexec_run fail /i 'C:\lumaret.msi' 'RESTORE=jpeg --force'
expect_nothing_installed "after an installation with RESTORE=\"jpeg --force\""
same_registry "after an installation with RESTORE=\"jpeg --force\"" "$before"
msiexec_run fail /i 'C:\lumaret.msi' $'RESTORE=jpeg\t--force'
expect_nothing_installed "after an installation with a tab before --force in RESTORE"
same_registry "after an installation with a tab before --force in RESTORE" "$before"
echo "msi $(basename "$msi"): install, RESTORE/DEFAULTS, uninstall, upgrade, downgrade refused, failed restore rolled back"
rm -rf "$work"
