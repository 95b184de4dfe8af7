#!/usr/bin/env bash
# Builds everything (native, win64 with its release package, win32) and runs
# every test: the native unit and contract tests with sanitizers, a minute of
# fuzzing of the parsers of outside bytes (scripts/fuzz.sh), the Windows and
# end-to-end tests of the 64-bit build under this machine's Wine 8 and again
# under the Wine 10 of a Debian 13 chroot (scripts/wow64-env.sh), which differ
# in what tests notice (a desktop shell, the token's elevation, where the DPI
# is read), and, on a machine whose kernel runs 32-bit code, those of the
# 32-bit build under that Wine 10, where it runs as on 64-bit Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native
# The fuzz targets of the parsers of outside bytes, about a minute in all,
# from their seeds; a finding fails the run.
scripts/fuzz.sh 60

cmake --preset win64 >/dev/null
cmake --build --preset win64
# The release files (zip, installer package, manifests), unpacked and run by
# the package tests.
cmake --build --preset win64 --target package
lane_started=$SECONDS
ctest --preset win64
echo "Wine 8 lane (64-bit build, every Windows test): $((SECONDS - lane_started)) s"

# The 64-bit build's Windows and end-to-end tests again, under the chroot's
# Wine 10, which runs 64-bit programs on any machine. A chroot that cannot be
# made fails the run.
lane_started=$SECONDS
if ! scripts/wow64-env.sh true; then
    echo "test.sh: the chroot of Wine 10 could not be set up (see build/wow64/setup.log)" >&2
    exit 1
fi
LUMARET_WINE=10 ctest --preset win64 -R '^(wine|e2e)_tests'
echo "Wine 10 lane (64-bit build, Windows and end-to-end tests, chroot included): $((SECONDS - lane_started)) s"

# The WoW64 lane. Its tests compare the 32-bit program with the 64-bit
# build's console companion, built above. A machine whose kernel runs no 32-bit
# x86 code at all cannot run it: that is said at the end of the run, loudly,
# and fails the run when LUMARET_REQUIRE_WOW64=1. Any other failure of the
# lane, its set-up included, fails the run.
lane_started=$SECONDS
cmake --preset win32 >/dev/null
cmake --build --preset win32
# The shipped program's imports are checked whether or not the lane runs.
scripts/check-imports.sh build/win32/lumaret.exe build/win32/lumaret-cli.exe
# The 32-bit release files, checked natively whether or not the lane runs:
# the x86 installer package's tables, the manifests, signing.
cmake --build --preset win32 --target package
ctest --preset win32 -R '^package_(msi_tables|manifests|signing)$'
lane_status=0
scripts/wow64-env.sh --probe || lane_status=$?
if [ $lane_status -eq 0 ]; then
    ctest --preset win32
    echo "WoW64 lane (32-bit build and its tests): $((SECONDS - lane_started)) s"
elif [ $lane_status -eq 3 ]; then
    echo "========================================================================"
    echo "WoW64 lane NOT RUN: this machine runs no 32-bit x86 code (see above)."
    echo "The 32-bit build and its tests were compiled and linked, not run;"
    echo "the 64-bit build's tests ran under both Wines (8 and 10) above."
    echo "========================================================================"
    [ "${LUMARET_REQUIRE_WOW64:-}" != 1 ] || exit 1
else
    exit $lane_status
fi
