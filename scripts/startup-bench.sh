#!/usr/bin/env bash
# Startup benchmark under Wine: builds Lumaret, the themed baseline and the
# benchmark (win64), puts the demo pictures beside the program so the banner
# starts as it does for a user, a copy of the program beside a "Photos" folder
# of three generated 24-megapixel photos, and another beside a folder of
# 3,000 pictures; then runs the benchmark in the Windows 10 prefix (under Xvfb
# when there is no display).
#   startup-bench.sh [rounds]
# It prints
# "startup ratio: X.XX" (Lumaret over the themed baseline), "photo startup
# ratio: X.XX" (with the camera photos over the demo set) and "large folder
# startup ratio: X.XX" (with the 3,000 pictures over the demo set).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target startup_bench
scripts/stage-demo.sh build/win64
photo_start=build/win64/camera-photos-start
mkdir -p "$photo_start"
cp build/win64/lumaret.exe "$photo_start/"
scripts/make-camera-photos.sh "$photo_start/Photos"
# 3,000 small pictures: the banner lists and sorts them all before it starts.
large_start=build/win64/large-folder-start
mkdir -p "$large_start/Photos"
cp build/win64/lumaret.exe "$large_start/"
if [ ! -s "$large_start/Photos/picture-2999.jpg" ]; then
    convert -size 96x64 gradient:'#203040'-'#d0a070' -quality 85 "$large_start/Photos/picture-0.jpg"
    for i in $(seq 1 2999); do cp "$large_start/Photos/picture-0.jpg" "$large_start/Photos/picture-$i.jpg"; done
fi

windows_path() {
    local full
    full="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
    echo "Z:${full//\//\\}"
}
exec scripts/wine-run win10 build/win64/bench/startup_bench.exe "${1:-20}" "$(windows_path build/win64/lumaret.exe)" \
    "$(windows_path build/win64/bench/empty_window.exe)" "$(windows_path "$photo_start/lumaret.exe")" \
    "$(windows_path "$large_start/lumaret.exe")"
