#!/bin/sh
# Installs the Debian packages of the named groups, and nothing when they are all there.
# usage: scripts/install-deps.sh [GROUP...]     (no group: every group, as the test command needs)
#   linux    build and run the linux plug-in and qelemf (what scripts/convert.sh needs)
#   fonts    the faces the linux text drawing finds through fontconfig; every path installs them
#   desktop  the gdk-pixbuf loader and its thumbnailer (build and the clients its tests run)
#   test     GoogleTest, the PNG reader of the tests, the .deb builder
#   win32    the mingw cross compiler, stb's PNG encoder and 32-bit Wine that runs the win32 tests
# As root it installs; as another user it goes through sudo, and without sudo it prints the one
# command for root to run and stops.
set -eu

group_linux="cmake ninja-build g++ pkg-config libpng-dev libjpeg62-turbo-dev zlib1g-dev libminizip-dev libfreetype-dev libfontconfig-dev"
# The pinned font set of data/fonts/fonts.conf.in and faces.tsv (metric twins of Arial, Times New Roman,
# Courier New, Calibri, Cambria; Tahoma, Symbol, Wingdings and the raster faces; one CJK face; DejaVu
# as the last resort). Both the convert and the test paths need them.
group_fonts="fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-wine
  fonts-droid-fallback fonts-dejavu-core fonts-dejavu-extra"
# The gdk-pixbuf loader and its thumbnailer, and the clients their tests run.
group_desktop="libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin"
# clang and its runtimes build the fuzz targets (libFuzzer) the test script keeps building.
group_test="libgtest-dev libgmock-dev googletest libstb-dev clang libclang-rt-14-dev"
group_win32="g++-mingw-w64-i686 mingw-w64-i686-dev libstb-dev wine wine32:i386"

groups="$*"
[ -n "$groups" ] || groups="linux fonts desktop test win32"

packages=""
need_i386=""
for g in $groups; do
  case "$g" in
    linux) packages="$packages $group_linux" ;;
    fonts) packages="$packages $group_fonts" ;;
    desktop) packages="$packages $group_desktop" ;;
    test) packages="$packages $group_test" ;;
    win32) packages="$packages $group_win32"; need_i386=1 ;;
    *) echo "install-deps.sh: unknown group '$g' (linux fonts desktop test win32)" >&2; exit 2 ;;
  esac
done

missing=""
for p in $packages; do
  case " $missing " in *" $p "*) continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

install="apt-get install -y --no-install-recommends$missing"
steps="apt-get update && $install"
[ -z "$need_i386" ] || steps="dpkg --add-architecture i386 && $steps"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "qelemf needs these Debian packages:$missing" >&2
    echo "There is no sudo here; run this as root, then run this command again:" >&2
    echo "  $steps" >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "installing:$missing" >&2
[ -z "$need_i386" ] || $sudo dpkg --add-architecture i386
$sudo apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  -o DPkg::Lock::Timeout=600 $missing
