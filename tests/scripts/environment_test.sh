#!/usr/bin/env bash
# A standard user's environment cannot choose what the administrator's
# console companion starts or where it looks for the viewer: user variables
# "windir" and "ProgramW6432" (HKCU\Environment, writable without rights, and
# inherited by an elevated process) name a folder holding a marker program
# under the Default-apps program's name and a viewer file. Nothing of it runs,
# the viewer is looked for in the real program folder, and the real system
# folder's program (a marker stand-in) starts, or "not found" is reported.
# Runs in a Wine prefix of its own, whose server is restarted so that new
# processes inherit the user variables.
#   environment_test.sh <lumaret-cli.exe> <marker_program.exe> <work folder>
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cli=$1
marker=$2
work=$3
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
export LUMARET_WINEPREFIX_ROOT=$work/wine LUMARET_NO_XVFB=1
export WINEPREFIX=$work/wine/win10 WINEDEBUG=-all
wine_run() { "$here/scripts/wine-run" win10 "$@"; }

wine_run cmd /c exit 0 >/dev/null  # makes the prefix
drive=$WINEPREFIX/drive_c
evil=$drive/evil
mkdir -p "$evil/system32" "$evil/Windows Photo Viewer"
cp "$marker" "$evil/system32/ComputerDefaults.exe"
cp "$marker" "$evil/Windows Photo Viewer/photoviewer.dll"
standin=$drive/windows/system32/ComputerDefaults.exe
rm -f "$standin"
cp "$cli" "$work/lumaret-cli.exe"
cli_windows="Z:${work//\//\\}\\lumaret-cli.exe"

wine reg add 'HKCU\Environment' /v windir /t REG_SZ /d 'C:\evil' /f >/dev/null
wine reg add 'HKCU\Environment' /v ProgramW6432 /t REG_SZ /d 'C:\evil' /f >/dev/null
wineserver -k || true
wineserver -w || true
# The test can fail: a new process does inherit the user's "windir". Wine sets
# "ProgramW6432" for every process itself, so the user's value never reaches
# one here; the Wine tests set it inside a test process instead.
seen=$(wine_run cmd /c 'echo %windir%' | tr -d '\r')
[ "$seen" = 'C:\evil' ] || fail "the user's windir did not reach a new process: $seen"

# Run the console companion; its exit code in $status, its output in $out.
cli_run() {
    status=0
    out=$(wine_run "$cli_windows" "$@" 2>&1 | tr -d '\r') || status=$?
}
# Waits up to 20 s for the marker file of a started program.
started() {
    local i
    for i in $(seq 1 40); do
        [ -e "$1.ran" ] && return 0
        sleep 0.5
    done
    return 1
}

# The viewer is looked for in the real program folder, where the prefix has none.
cli_run restore --types png
[ "$status" -eq 4 ] || fail "restore without the viewer exited $status: $out"
grep -qF 'photoviewer.dll was not found at C:\Program Files\Windows Photo Viewer\photoviewer.dll' <<<"$out" ||
    fail "the viewer was not looked for in the real program folder: $out"

# No Default-apps program in the real system folder: reported, nothing started.
cli_run restore --types png --force --open-settings
[ "$status" -eq 0 ] || fail "restore --force --open-settings exited $status: $out"
grep -qF 'Settings: Default-apps screen not found' <<<"$out" || fail "no 'not found' line: $out"

# The real system folder's program starts, the planted one does not.
cp "$marker" "$standin"
cli_run revert --open-settings
[ "$status" -eq 0 ] || fail "revert --open-settings exited $status: $out"
started "$standin" || fail "the Default-apps program of the system folder did not start: $out"
sleep 2
[ ! -e "$evil/system32/ComputerDefaults.exe.ran" ] || fail "the program the environment names was started"
[ ! -e "$evil/Windows Photo Viewer/photoviewer.dll.ran" ] || fail "the planted viewer file was run"
wineserver -k || true
echo "environment test: passed"
