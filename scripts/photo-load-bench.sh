#!/usr/bin/env bash
# The banner's load with camera-size pictures under Wine + Xvfb: runs Lumaret
# (one argument, no splash) once with the demo set and once beside a "Photos"
# folder of three generated 24-megapixel photos. For each it prints the CPU
# share of lumaret.exe averaged over a span of the running slideshow (30 s
# unless given) and its peak resident memory (the process's high-water mark),
# then the two figures for the photos and their ratios to the demo set's.
#   photo-load-bench.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
    scripts/install-deps.sh
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
seconds=${1:-30}

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target lumaret >/dev/null
scripts/stage-demo.sh build/win64
photo_start=build/win64/camera-photos-start
mkdir -p "$photo_start"
cp build/win64/lumaret.exe "$photo_start/"
scripts/make-camera-photos.sh "$photo_start/Photos"
# The prefix is made (once) by the script that runs every Windows program here.
scripts/wine-run win10 cmd /c exit >/dev/null 2>&1 || true
export WINEPREFIX=$PWD/build/wine/win10 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Prints "<cpu share %> <peak MB>" for the program at $1.
measure() {
    wine "$1" /nosplash >/dev/null 2>&1 &
    local pid=$!
    sleep 4  # started, first slide under way
    local before after
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    local peak_kb
    peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v d=$((after - before)) -v t="$ticks" -v s="$seconds" -v k="$peak_kb" \
        'BEGIN { printf "%.1f %.1f\n", 100 * d / t / s, k / 1024 }'
}

read -r demo_cpu demo_mb < <(measure build/win64/lumaret.exe)
echo "demo set: CPU share ${demo_cpu} % over ${seconds} s, peak resident memory ${demo_mb} MB"
read -r photo_cpu photo_mb < <(measure "$photo_start/lumaret.exe")
echo "three 24 MP photos: CPU share ${photo_cpu} % over ${seconds} s, peak resident memory ${photo_mb} MB"
wineserver -w
echo "photo banner CPU share: ${photo_cpu} %"
echo "photo peak resident memory: ${photo_mb} MB"
awk -v p="$photo_mb" -v d="$demo_mb" 'BEGIN { printf "photo memory ratio: %.2f\n", p / d }'
