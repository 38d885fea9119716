#!/bin/sh
# Builds the linux plug-in and host (installing what they need) and converts metafiles to PNG.
# usage: scripts/convert.sh INPUT.emf|INPUT.wmf [-o OUTPUT.png] [more qelemf options]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake --preset linux -S "$root" >/dev/null
cmake --build --preset linux --target qelemf qelEmf >/dev/null
exec "$root/build/linux/bin/qelemf" "$@"
