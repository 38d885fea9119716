#!/bin/sh
# Decodes a corpus folder on both targets and counts the files whose pixels come out identical.
# usage: scripts/corpus-compare.sh [FOLDER]   (default ../shared/corpus/emf; both trees built)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$root/../shared/corpus/emf}
out=$root/build/corpus-compare
mkdir -p "$out"
"$root/build/win32/wine-run" "$root/build/win32/bin/corpus_report.exe" \
  --skip "$root/tests/corpus/platform_crashes.txt" "$folder" >"$out/win32.txt"
# The pinned fonts, as the tests and wine-run use them.
FONTCONFIG_FILE="$root/build/linux/fonts/fonts.conf" "$root/build/linux/bin/corpus_report" "$folder" >"$out/linux.txt"
tr -d '\r' <"$out/win32.txt" | grep -v '^#' | sort >"$out/win32.sorted"
grep -v '^#' "$out/linux.txt" | sort >"$out/linux.sorted"
total=$(grep -c . "$out/win32.sorted")
w32_ok=$(grep -c '	ok' "$out/win32.sorted" || true)
linux_ok=$(grep -c '	ok' "$out/linux.sorted" || true)
same=$(join -t '	' "$out/win32.sorted" "$out/linux.sorted" | awk -F'\t' '$2 ~ /^ok/ && $2 == $3' | wc -l)
echo "$total files: win32 decodes $w32_ok, linux decodes $linux_ok, $same pixel-identical"
grep '^#' "$out/linux.txt"
