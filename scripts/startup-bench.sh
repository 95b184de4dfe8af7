#!/usr/bin/env bash
# Startup benchmark under Wine: builds Lumaret, the empty-window baseline and
# the benchmark (win64), puts the demo pictures beside the program so the
# banner starts as it does for a user, and runs the benchmark in the Windows 10
# prefix (under Xvfb when there is no display). Arguments go to the benchmark:
# [pairs] [lumaret.exe] [empty_window.exe]. Its last line is "startup ratio: X.XX".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target startup_bench
scripts/stage-demo.sh build/win64
exec scripts/wine-run win10 build/win64/bench/startup_bench.exe "$@"
