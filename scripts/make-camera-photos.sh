#!/usr/bin/env bash
# Makes three photo-like pictures of a 24-megapixel camera (6000 x 4000 JPEG,
# about 5.5 MB each: a colour gradient under grain, so the decoder has real
# work) in the given folder, for the benchmarks of the banner with camera-size
# pictures. Pictures already there are kept, so a second run costs nothing.
set -euo pipefail
folder=$1
mkdir -p "$folder"
gradients=('#2a6f97-#f4a261' '#386641-#f2e8cf' '#6d597a-#eaac8b')
for i in 0 1 2; do
    out="$folder/camera-$((i + 1)).jpg"
    [ -s "$out" ] && continue
    convert -size 6000x4000 "gradient:${gradients[$i]}" -seed $((i + 7)) -attenuate 0.25 +noise Gaussian \
        -quality 90 "$out.tmp.jpg"
    mv "$out.tmp.jpg" "$out"
done
