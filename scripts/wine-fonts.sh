#!/bin/sh
# Gives a Wine prefix the project's pinned font set, so a win32 run draws text with the same font
# files as the linux build: the rows of data/fonts/faces.tsv as Wine font replacements, a copy of
# data/fonts/fonts.conf.in (with its fontconfig cache) inside the prefix, and fonts-wine's raster
# fonts (System, Fixedsys, MS Sans Serif, Courier, Small Fonts) linked into its Fonts folder, where
# the prefix's own registry expects them.
# usage: scripts/wine-fonts.sh PREFIX
# Creates the prefix when it does not exist. Afterwards run Wine in it with
#   WINEPREFIX=PREFIX FONTCONFIG_FILE=PREFIX/qelemf-fonts/fonts.conf wine ...
# (build/win32/wine-run does this for the test prefix); without FONTCONFIG_FILE Wine sees the
# system's and the user's fonts as well and may pick others.
# Safe to run again: the replacements key is rewritten whole, so a row removed from faces.tsv
# goes away too, and every font Wine once registered from fontconfig is forgotten (Wine keeps
# loading a registered file even when fontconfig no longer lists it; it registers the current set
# again at its next start). Meant for a prefix of its own: registered fonts with names that are not
# ASCII are forgotten as well, wherever their files lie.
set -eu

[ $# -eq 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
faces="$here/../data/fonts/faces.tsv"
conf="$here/../data/fonts/fonts.conf.in"
wine="${WINE:-wine}"
# The path goes into XML and a sed replacement as it is.
case "$1" in
  *[\&\<\>\|\\]*) echo "wine-fonts.sh: the prefix path may not hold & < > | or \\: $1" >&2; exit 2 ;;
esac
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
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

# Only the five files the prefix's registry names; Wine loads no other raster font from here.
fonts="$prefix/drive_c/windows/Fonts"
mkdir -p "$fonts"
# A real file of that name (a prefix with Windows' own fonts) stays.
for f in vgasys vgafix sserife coure smalle; do
  if [ -L "$fonts/$f.fon" ] || [ ! -e "$fonts/$f.fon" ]; then
    ln -sf "/usr/share/wine/fonts/$f.fon" "$fonts/$f.fon"
  fi
done
wineserver -w

# The registered font lists again without the fontconfig files (their data starts with Z:), keeping
# the entries the prefix was made with. Wine's .reg files escape what is not ASCII; those lines
# are never the prefix's own.
# KEY is written as in a .reg file; Wine's own files double its backslashes.
registered() {  # FILE KEY
  KEY="$2" awk 'BEGIN { key = ENVIRON["KEY"]; gsub(/\\/, "&&", key); key = "[" key "]" }
                index($0, key) == 1 { on = 1; next } /^\[/ { on = 0 }
                on && /^"/ && !/^"[^"]*"="Z:/ && !/\\x/' "$1"
}
nt_fonts='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
win_fonts='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Fonts'
external='HKEY_CURRENT_USER\Software\Wine\Fonts\External Fonts'
replacements='HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements'
reg="$prefix/qelemf-fonts/fonts.reg"
{
  printf 'Windows Registry Editor Version 5.00\n\n'
  for key in "$nt_fonts" "$win_fonts"; do
    printf '[-%s]\n\n[%s]\n' "$key" "$key"
    registered "$prefix/system.reg" "${key#HKEY_LOCAL_MACHINE\\}"
    printf '\n'
  done
  printf '[-%s]\n\n[-%s]\n\n[%s]\n' "$external" "$replacements" "$replacements"
  # A face that names its own family (Tahoma, Symbol, ...) is one Wine already has: no replacement.
  sed -e 's/#.*//' -e 's/[ \t]*$//' "$faces" |
    awk -F '\t+' 'NF == 2 && tolower($1) != tolower($2) { printf "\"%s\"=\"%s\"\n", $1, $2 }'
} | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16LE | { printf '\377\376'; cat; } >"$reg"
"$wine" regedit /S "$(WINEPREFIX="$prefix" "$wine" winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
wineserver -w
