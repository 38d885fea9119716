#!/bin/sh
# Builds the linux plug-in and qelemf (installing only what they need) and runs qelemf, from any folder.
# usage: scripts/convert.sh [qelemf options] INPUT... [-o OUTPUT.png]     (see qelemf --help)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" linux fonts
# A tree of its own, without tests: the first conversion builds only what it runs.
build="$root/build/convert"
mkdir -p "$build"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQELEMF_BUILD_TESTS=OFF \
    -DQELEMF_BUILD_PIXBUF=OFF >"$build/convert.log" 2>&1 || { cat "$build/convert.log" >&2; exit 1; }
fi
cmake --build "$build" --target qelemf qelEmf >"$build/convert.log" 2>&1 || { cat "$build/convert.log" >&2; exit 1; }
exec "$build/bin/qelemf" --verbose "$@"
