#!/usr/bin/env bash
# Draws the program's pictures with ImageMagick: the banner's background tile,
# the splash picture, and the demo folders "Photos" (the banner at start) and
# "Images" (the banner after a restore). Every random pattern has a fixed
# seed, so running it again gives the same pictures; the results are kept in
# assets/ and only need drawing again when this script changes.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$here/assets
command -v convert >/dev/null || { echo "make-assets: needs ImageMagick's convert" >&2; exit 1; }
mkdir -p "$out/Photos" "$out/Images"
rm -f "$out"/Photos/* "$out"/Images/*
font=DejaVu-Sans-Bold
w=511
h=261
jpeg=(-strip -quality 88 -sampling-factor 2x2)

# Background tile, 128 x 128: dark fine-grained noise that tiles without seams.
# Kept as a bitmap (the JPEG's pixels): the window paints it at its first show,
# and a bitmap needs no picture codec, whose DLLs would hold up the start.
convert -seed 5 -size 128x128 xc:'#1c2430' -attenuate 0.6 +noise Gaussian -blur 0x0.8 \
    "${jpeg[@]}" jpeg:- | convert jpeg:- -type TrueColor "BMP3:$out/background.bmp"

# Splash, 450 x 338: a dusk gradient, a soft glow, the program's name.
convert -size 450x338 gradient:'#1b2a6b'-'#e0703a' \
    \( -size 450x338 radial-gradient:'rgba(255,240,200,0.75)'-'rgba(255,240,200,0)' \) -compose screen -composite \
    -fill 'rgba(255,255,255,0.18)' -draw 'circle 360,80 360,150' -draw 'circle 80,270 80,320' \
    -font "$font" -pointsize 64 -fill '#00000066' -gravity center -annotate +3+3 'Lumaret' \
    -fill white -annotate +0+0 'Lumaret' \
    "${jpeg[@]}" "$out/splash.jpg"

# Photos: six scenes, each clearly its own.
convert -seed 11 -size ${w}x${h} plasma:'#ff9a3c'-'#6a1b9a' -blur 0x2 \
    "${jpeg[@]}" "$out/Photos/Amber Dusk.jpg"
convert -size ${w}x${h} gradient:'#87ceeb'-'#fdf5e6' \
    -fill '#2e7d32' -draw "polygon 0,$h 0,180 90,140 200,190 320,120 430,170 $w,130 $w,$h" \
    -fill '#1b5e20' -draw "polygon 0,$h 0,220 150,185 280,225 400,190 $w,215 $w,$h" \
    -fill '#fff59d' -draw 'circle 420,60 420,95' \
    "${jpeg[@]}" "$out/Photos/Green Hills.jpg"
convert -seed 23 -size ${w}x${h} plasma:'#00bfa5'-'#0d47a1' -blur 0x3 -swirl 120 \
    "${jpeg[@]}" "$out/Photos/Deep Lagoon.jpg"
convert -size ${w}x${h} radial-gradient:'#fff176'-'#e65100' \
    -fill none -stroke '#ffffff88' -strokewidth 6 \
    -draw 'circle 255,130 255,40' -draw 'circle 255,130 255,80' -draw 'circle 255,130 255,115' \
    "${jpeg[@]}" "$out/Photos/Sun Rings.jpg"
convert -size 16x16 pattern:checkerboard -scale 400% -fill '#c2185b' -tint 100 \
    -write mpr:tile +delete -size ${w}x${h} tile:mpr:tile \
    \( -size ${w}x${h} gradient:'#f8bbd0'-'#4a148c' \) -compose multiply -composite \
    -type TrueColor "BMP3:$out/Photos/Berry Tiles.bmp"
convert -seed 47 -size ${w}x${h} plasma:'#c6ff00'-'#1a237e' -blur 0x1 -implode 0.4 \
    "${jpeg[@]}" "$out/Photos/Aurora.jpg"

# Images: three others for the banner after a restore.
convert -size ${w}x${h} gradient:'#b71c1c'-'#ffeb3b' -fill '#ffffffcc' \
    -draw 'circle 80,60 80,66' -draw 'circle 200,40 200,44' -draw 'circle 330,90 330,97' \
    -draw 'circle 450,50 450,55' -draw 'circle 140,170 140,175' -draw 'circle 390,200 390,206' \
    "${jpeg[@]}" "$out/Images/Ember Stars.jpg"
convert -seed 91 -size ${w}x${h} plasma:'#e1bee7'-'#004d40' -paint 3 \
    "${jpeg[@]}" "$out/Images/Painted Garden.jpg"
convert -size 30x30 pattern:hexagons -scale 200% -write mpr:hex +delete -size ${w}x${h} tile:mpr:hex \
    \( -size ${w}x${h} gradient:'#00e5ff'-'#311b92' \) -compose multiply -composite \
    "${jpeg[@]}" "$out/Images/Blue Honeycomb.jpg"

echo "make-assets: pictures written to $out"
