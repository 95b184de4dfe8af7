#!/usr/bin/env bash
# Picture benchmark under Wine: builds the benchmark (win64), makes a
# photo-like 6000 x 4000 JPEG of a camera's size with ImageMagick (once, in
# the build folder) and times its decode at full size against its decode for
# the banner. Arguments go to the benchmark: [rounds]. Its last line is
# "picture decode ratio: X.XX".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target picture_bench
photo=build/win64/bench/photo-6000x4000.jpg
if [ ! -f "$photo" ]; then
    convert -seed 11 -size 6000x4000 plasma:fractal -sampling-factor 2x2 -quality 93 "$photo.tmp.jpg"
    mv "$photo.tmp.jpg" "$photo"
fi
LUMARET_NO_XVFB=1 exec scripts/wine-run win10 build/win64/bench/picture_bench.exe "$photo" "$@"
