#!/usr/bin/env bash
# Builds the Windows Installer package of one architecture from the folder the
# release zip is made of (the two programs, ReadMe.txt, Photos, Images):
#   make-msi.sh <x64|x86> <version> <folder> <out.msi>
# wixl builds it from cmake/lumaret.wxs; msibuild then adds what wixl cannot
# express: actions that run the system's reg.exe (wixl knows no action with a
# working folder and a command line), the condition of the policy value's
# component, and RESTORE and DEFAULTS among the properties handed from the
# installing user's side to the installing service.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
arch=$1
version=$2
stage=$(cd "$3" && pwd)
out=$4
fail() {
    echo "make-msi.sh: $*" >&2
    exit 1
}

case "$arch" in
x64)
    program_files=ProgramFiles64Folder win64=yes
    upgrade_code=8E3B5F0A-6C2D-4B71-9A45-3D7E1C0B52F4
    ;;
x86)
    program_files=ProgramFilesFolder win64=no
    upgrade_code=2F6A9C41-0B8E-4D35-A7C2-5E1D9B3F6A08
    ;;
*) fail "unknown architecture '$arch' (x64 or x86)" ;;
esac
[[ "$version" =~ ^[0-9]+\.[0-9]+(\.[0-9]+){0,2}$ ]] || fail "'$version' is not a version a Windows Installer takes"
for f in lumaret.exe lumaret-cli.exe ReadMe.txt; do
    [ -f "$stage/$f" ] || fail "$stage holds no $f"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The placeholders of the restore's snapshot and of the default-associations
# file: a registry file (UTF-16LE, as the snapshots are) and a list that
# change nothing.
printf 'Windows Registry Editor Version 5.00\r\n\r\n; Lumaret: no restore was run at installation; importing this file changes nothing.\r\n' |
    iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$work/before-restore.reg"
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<DefaultAssociations>\r\n</DefaultAssociations>\r\n' >"$work/viewer-defaults.xml"

# The picture folders: one component per file, in a folder of its own.
xml_escape() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' <<<"$1"; }
pictures=$work/pictures.xml
refs=$work/refs.xml
: >"$pictures"
: >"$refs"
n=0
for folder in Photos Images; do
    [ -d "$stage/$folder" ] || continue
    [ -z "$(find "$stage/$folder" -mindepth 2 -type f)" ] || fail "$folder has folders of its own, which the package does not carry"
    echo "          <Directory Id=\"${folder}Folder\" Name=\"$folder\">" >>"$pictures"
    while IFS= read -r file; do
        n=$((n + 1))
        name=$(xml_escape "$(basename "$file")")
        source=$(xml_escape "stage/$folder/$file")
        cat >>"$pictures" <<EOF
            <Component Id="Picture$n" Guid="*" Win64="$win64">
              <File Id="PictureFile$n" Name="$name" Source="$source" KeyPath="yes"/>
            </Component>
EOF
        echo "      <ComponentRef Id=\"Picture$n\"/>" >>"$refs"
    done < <(cd "$stage/$folder" && find . -maxdepth 1 -type f | sed 's|^\./||' | LC_ALL=C sort)
    echo "          </Directory>" >>"$pictures"
done
sed -e "/<!-- pictures -->/r $pictures" -e "/<!-- picture refs -->/r $refs" \
    "$here/cmake/lumaret.wxs" >"$work/lumaret.wxs"

# wixl takes a file's source only relative to the .wxs file's folder.
ln -s "$stage" "$work/stage"
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
rm -f "$out"
# wixl reports a step of its own it leaves out ("unimplemented") on every run.
wixl -a "$arch" -o "$out" -D "Version=$version" -D "UpgradeCode=$upgrade_code" \
    -D "ProgramFilesFolder=$program_files" -D "Win64=$win64" -D Stage=stage -D Work=. \
    "$work/lumaret.wxs" 2> >(grep -v 'builder.vala:.*unimplemented' >&2) || fail "wixl could not build $out"

sql() { msibuild "$out" -q "$1" || fail "msibuild could not run: $1"; }
# Taking the restore back is importing its snapshot (before-restore.reg, the
# placeholder when there was none) with the system's reg.exe in the 64-bit
# view, as the installing service (3170: a program run in a folder of the
# Directory table, here the installation folder, deferred, not
# impersonated, its exit code not checked; 3426: the same, run only when the
# installation is rolled back).
# The x86 package on 32-bit Windows has no 64-bit view: there it runs the
# system folder's reg.exe without the switch.
add_action() { # name type folder command sequence condition
    sql "INSERT INTO \`CustomAction\` (\`Action\`, \`Type\`, \`Source\`, \`Target\`) VALUES ('$1', $2, '$3', '$4')"
    sql "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Condition\`, \`Sequence\`) VALUES ('$1', '$6', $5)"
}
snapshot='"[INSTALLDIR]before-restore.reg"'
import64="\"[System64Folder]reg.exe\" import $snapshot /reg:64"
import32="\"[SystemFolder]reg.exe\" import $snapshot"
# An uninstall (also the older product's, removed by an upgrade) takes the
# restore back before its files go; a failed installation after the restore.
# Neither stops on reg.exe's exit code: an uninstall that cannot take the
# restore back still removes the program.
if [ "$arch" = x64 ]; then
    add_action LumaretTakeBack 3170 INSTALLDIR "$import64" 3400 'REMOVE~="ALL"'
    add_action LumaretRestoreRollback 3426 INSTALLDIR "$import64" 4010 'NOT Installed AND RESTORE'
else
    add_action LumaretTakeBack 3170 INSTALLDIR "$import64" 3400 'REMOVE~="ALL" AND VersionNT64'
    add_action LumaretTakeBack32 3170 INSTALLDIR "$import32" 3401 'REMOVE~="ALL" AND NOT VersionNT64'
    add_action LumaretRestoreRollback 3426 INSTALLDIR "$import64" 4009 'NOT Installed AND RESTORE AND VersionNT64'
    add_action LumaretRestoreRollback32 3426 INSTALLDIR "$import32" 4010 'NOT Installed AND RESTORE AND NOT VersionNT64'
fi
# wixl makes every shortcut an advertised one (its target the feature), whose
# program the shell then asks the installer for; this one names the file.
sql "UPDATE \`Shortcut\` SET \`Target\` = '[#LumaretExe]' WHERE \`Shortcut\` = 'StartMenuShortcut'"
# The policy value is written only with DEFAULTS=1 and a RESTORE. The
# condition holds at the uninstall too: Wine's installer leaves a component
# whose condition is false then in place (Windows evaluates it at the first
# installation only).
sql "UPDATE \`Component\` SET \`Condition\` = '(RESTORE AND DEFAULTS=\"1\") OR REMOVE~=\"ALL\"' WHERE \`Component\` = 'DefaultsPolicy'"
# RESTORE becomes part of the restore's command line, run as the installing
# service: a space or a tab in it (both part arguments) would add options of
# its own (--force, --snapshot with a path of its choosing), so such a value is
# refused before anything is installed. Without them a quote can only join
# arguments, which the console refuses as bad arguments.
tab=$'\t'
sql "INSERT INTO \`LaunchCondition\` (\`Condition\`, \`Description\`) VALUES ('NOT (RESTORE >< \" \" OR RESTORE >< \"$tab\")', 'RESTORE takes a list of file types without spaces, such as RESTORE=jpeg,png,gif.')"
secure=$(msiinfo export "$out" Property | awk -F'\t' '$1 == "SecureCustomProperties" { print $2 }')
sql "UPDATE \`Property\` SET \`Value\` = '${secure:+$secure;}DEFAULTS;RESTORE' WHERE \`Property\` = 'SecureCustomProperties'"
echo "make-msi.sh: $out ($arch, version $version)"
