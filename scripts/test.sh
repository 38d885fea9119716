#!/bin/sh
# Builds both targets and runs every test: win32 under Wine (the platform's GDI), linux on our gdi/,
# and the conformance run that compares the two pixel for pixel.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
cmake --preset win32
cmake --build --preset win32
cmake --preset linux
cmake --build --preset linux
status=0
ctest --preset win32 || status=1
ctest --preset linux || status=1
exit $status
