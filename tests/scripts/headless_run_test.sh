#!/usr/bin/env bash
# The newcomer's first run: scripts/run.sh on a machine without a display,
# with a Wine prefix that does not exist yet, leaves a picture of the window.
#   headless_run_test.sh <work folder> <screenshot.png>
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$1
shot=$2
source "$here/tests/scripts/window_picture.sh"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# wine-shot without a window in time, or with a program that ends without one:
# a message that says so, a non-zero exit and no screenshot.
expect_no_window() {
    local timeout=$1 expected=$2
    shift 2
    local status=0 message
    message=$(LUMARET_WINEPREFIX_ROOT="$work/wine" LUMARET_WINDOW_TIMEOUT=$timeout \
        "$here/scripts/wine-shot" win10 "$work/none.png" "$@" 2>&1) || status=$?
    [ "$status" -ne 0 ] || fail "wine-shot $* exited with 0"
    grep -qF "$expected" <<<"$message" || fail "wine-shot $* said: $message"
    [ ! -e "$work/none.png" ] || fail "wine-shot $* left a screenshot"
}

rm -rf "$work" "$shot"
mkdir -p "$work"

# The wait ends while the prefix is still being made: the run is ended and
# the half-made prefix is not taken for ready.
expect_no_window 3 "no window of the program showed within 3 s" notepad.exe
[ ! -f "$work/wine/win10/.lumaret-ready" ] || fail "a prefix broken off while being made was marked ready"

# The first run proper makes the prefix anew and photographs the window.
status=0
env -u DISPLAY LUMARET_WINEPREFIX_ROOT="$work/wine" LUMARET_SCREENSHOT="$shot" "$here/scripts/run.sh" || status=$?
[ "$status" -eq 0 ] || fail "scripts/run.sh exited with $status"
[ -f "$work/wine/win10/.lumaret-ready" ] || fail "the fresh prefix was not marked ready"
expect_window_picture "$shot"

expect_no_window 30 "the program ended (exit code 3) before its window showed" cmd.exe /c exit 3
rm -rf "$work"
