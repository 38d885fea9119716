#!/bin/sh
# Installs what building and testing both targets needs on Debian, and nothing when it is all there.
# win32 needs the mingw cross compilers, stb's PNG encoder and Wine (32-bit) to run its tests.
set -eu
packages="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev googletest libpng-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev g++-mingw-w64-i686 mingw-w64-i686-dev libstb-dev wine wine32:i386"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing:$missing" >&2
$sudo dpkg --add-architecture i386
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
