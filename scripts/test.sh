#!/usr/bin/env bash
# Builds everything (native, win64, win32) and runs every test: the native unit
# and contract tests with sanitizers, the Windows tests of the 64-bit build
# under this machine's Wine, and those of the 32-bit build under Wine 10 in the
# WoW64 chroot (scripts/wow64-env.sh), where it runs as on 64-bit Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native

cmake --preset win64 >/dev/null
cmake --build --preset win64
ctest --preset win64

# The WoW64 lane. Its tests compare the 32-bit program with the 64-bit
# build's console companion, built above.
lane_started=$SECONDS
cmake --preset win32 >/dev/null
cmake --build --preset win32
if ! scripts/wow64-env.sh true; then
    echo "test.sh: the WoW64 chroot for the 32-bit build's tests could not be set up (see build/wow64/setup.log)" >&2
    exit 1
fi
ctest --preset win32
echo "WoW64 lane (32-bit build, chroot and tests): $((SECONDS - lane_started)) s"
