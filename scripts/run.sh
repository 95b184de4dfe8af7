#!/usr/bin/env bash
# Builds the Windows program and runs it under Wine: on the X display when
# there is one, else under Xvfb, leaving a screenshot in build/screenshot.png.
# Arguments are passed to the program (any argument skips the splash).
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

# No display: play the program on a virtual screen, photograph it, close it.
LUMARET_RUN_SECONDS=${LUMARET_RUN_SECONDS:-12}
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    scripts/wine-run win10 "$0" "${@}" &
    pid=$!
    sleep "$LUMARET_RUN_SECONDS"
    import -window root build/screenshot.png
    echo "Screenshot: build/screenshot.png"
    WINEPREFIX="$PWD/build/wine/win10" wineserver -k || true
    wait $pid || true
' "$exe" "$@"
