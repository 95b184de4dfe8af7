#!/usr/bin/env bash
# Builds the Windows program and runs it under Wine: on the X display when
# there is one, else under Xvfb, leaving a screenshot in build/screenshot.png
# (LUMARET_SCREENSHOT chooses another file). Arguments are passed to the
# program (any argument skips the splash).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target lumaret
exe=build/win64/lumaret.exe
scripts/stage-demo.sh build/win64

if [ -n "${DISPLAY:-}" ]; then
    exec scripts/wine-run win10 "$exe" "$@"
fi

# No display: play the program on a virtual screen, photograph it once its
# window shows, close it (scripts/wine-shot).
exec scripts/wine-shot win10 "${LUMARET_SCREENSHOT:-build/screenshot.png}" "$exe" "$@"
