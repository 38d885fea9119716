#!/bin/sh
# Gives a Wine prefix the project's pinned font set, so a win32 run draws text with the same font
# files as the linux build: the rows of data/fonts/faces.tsv as Wine font replacements, and a copy
# of data/fonts/fonts.conf.in (with its fontconfig cache) inside the prefix.
# usage: scripts/wine-fonts.sh PREFIX
# Creates the prefix when it does not exist. Afterwards run Wine in it with
#   WINEPREFIX=PREFIX FONTCONFIG_FILE=PREFIX/qelemf-fonts/fonts.conf wine ...
# (build/win32/wine-run does this for the test prefix); without FONTCONFIG_FILE Wine sees the
# system's and the user's fonts as well and may pick others.
# Safe to run again: the replacements key is rewritten whole, so a row removed from faces.tsv
# goes away too.
set -eu

[ $# -eq 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
faces="$here/../data/fonts/faces.tsv"
conf="$here/../data/fonts/fonts.conf.in"
wine="${WINE:-wine}"
mkdir -p "$1"
prefix=$(cd "$1" && pwd)

# The path goes into XML and a sed replacement as it is.
case "$prefix" in
  *[\&\<\>\|\\]*) echo "wine-fonts.sh: the prefix path may not hold & < > | or \\: $prefix" >&2; exit 2 ;;
esac
mkdir -p "$prefix/qelemf-fonts"
sed "s|@QELEMF_FONT_CACHE@|$prefix/qelemf-fonts/cache|" "$conf" >"$prefix/qelemf-fonts/fonts.conf"
export WINEPREFIX="$prefix"
export FONTCONFIG_FILE="$prefix/qelemf-fonts/fonts.conf"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer dialogs while a new prefix boots.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"

if [ ! -f "$prefix/system.reg" ]; then
  "$wine" wineboot -i >/dev/null 2>&1
fi

# A face that names its own family (Tahoma, Symbol, ...) is one Wine already has: no replacement.
reg="$prefix/qelemf-fonts/replacements.reg"
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[-HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
  sed -e 's/#.*//' -e 's/[ \t]*$//' "$faces" |
    awk -F '\t+' 'NF == 2 && tolower($1) != tolower($2) { printf "\"%s\"=\"%s\"\r\n", $1, $2 }'
} | iconv -f UTF-8 -t UTF-16LE | { printf '\377\376'; cat; } >"$reg"
"$wine" regedit /S "$(WINEPREFIX="$prefix" "$wine" winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
wineserver -w
