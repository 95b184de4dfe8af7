#!/usr/bin/env bash
# Draws the application icon (a framed landscape photo: sky, sun, two hills)
# with ImageMagick and writes src/app/lumaret.ico with the sizes Windows asks
# for. The .ico is kept in the repository, so a build needs no ImageMagick;
# run this again only to change the icon.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/src/app/lumaret.ico}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The photo: sky, sun and two hills on a canvas of the picture's size, then
# laid into a rounded frame on a 256 x 256 transparent master.
convert -size 196x172 gradient:'#5FA8E8'-'#CDE7FA' \
    -fill '#FFD34D' -draw 'circle 146,46 146,68' \
    -fill '#4E9A3A' -draw 'ellipse 50,172 110,78 180,360' \
    -fill '#2F7A2A' -draw 'ellipse 160,172 96,62 180,360' \
    "$work/photo.png"
convert -size 256x256 xc:none \
    -fill '#2B3A4F' -draw 'roundrectangle 8,20 247,235 28,28' \
    -fill '#F4F1EA' -draw 'roundrectangle 18,30 237,225 20,20' \
    "$work/photo.png" -geometry +30+42 -composite \
    -fill none -stroke '#F4F1EA' -strokewidth 12 -draw 'roundrectangle 24,36 231,219 14,14' \
    -depth 8 "$work/master.png"

sizes=(16 20 24 32 40 48 256)
files=()
for s in "${sizes[@]}"; do
    convert "$work/master.png" -filter Lanczos -resize "${s}x${s}" -depth 8 -strip "$work/icon-$s.png"
    files+=("$work/icon-$s.png")
done
convert "${files[@]}" -define png:exclude-chunk=date,time "$out"
echo "Wrote $out"
