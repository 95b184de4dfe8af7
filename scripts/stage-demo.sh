#!/usr/bin/env bash
# Puts the demo pictures beside the built program: the folders "Photos"
# (the banner at start) and "Images" (the banner after a restore).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dest=$1
for folder in Photos Images; do
    if [ -d "$here/assets/$folder" ]; then
        rm -rf "${dest:?}/$folder"
        cp -r "$here/assets/$folder" "$dest/$folder"
    fi
done
