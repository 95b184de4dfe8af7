#!/usr/bin/env bash
# Builds everything (native, win64, win32, the win64 release package) and runs
# every test: the native unit and contract tests with sanitizers, then the
# Windows tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native

cmake --preset win32 >/dev/null
cmake --build --preset win32

cmake --preset win64 >/dev/null
cmake --build --preset win64
# The release package, unpacked and run by the package test.
cmake --build --preset win64 --target package
ctest --preset win64
