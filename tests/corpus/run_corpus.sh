#!/bin/sh
# usage: run_corpus.sh RUNNER HOST CORPUS OUTDIR
# Converts every file of CORPUS/{emf,wmf,bad} with the host, checking for leaks. A decode failure is
# fine (bad/ is made of them); a crash, a hang or a leak fails the run, and so does a file that neither
# became a PNG nor got a failure message. Files go in chunks (one process per chunk: under Wine,
# starting a process costs more than most decodes, and a command line holds at most 32767 characters);
# a chunk that dies is rerun file by file to name the culprit. Prints counts per folder.
set -u
runner=$1 host=$2 corpus=$3 out=$4
chunk=64
if [ ! -d "$corpus/emf" ]; then
  echo "corpus not found at $corpus: skipped"
  exit 77
fi
status=0
list=$(mktemp)
trap 'rm -f "$list" "$list".*' EXIT
for folder in emf wmf bad; do
  dir="$corpus/$folder"
  [ -d "$dir" ] || continue
  rm -rf "$out/$folder"
  mkdir -p "$out/$folder"
  log="$out/$folder.log"
  : >"$log"
  find "$dir" -maxdepth 1 -type f | sort >"$list"
  # Under Wine, files that crash the platform's own conversion are left out (named in the list).
  if [ -n "$runner" ]; then
    grep -v '^#' "$(dirname "$0")/platform_crashes.txt" | sed 's|^|/|' >"$list.skip"
    grep -v -F -f "$list.skip" "$list" >"$list.kept"
    mv "$list.kept" "$list"
    rm -f "$list.skip"
  fi
  total=$(grep -c . "$list")
  split -l $chunk "$list" "$list."
  for part in "$list".*; do
    # shellcheck disable=SC2046,SC2086
    (IFS='
'; timeout 900 $runner "$host" --check-leaks --out-dir "$out/$folder" $(cat "$part")) >>"$log" 2>&1
    rc=$?
    if [ $rc -ne 0 ] && [ $rc -ne 1 ]; then
      while IFS= read -r f; do
        timeout 120 $runner "$host" --check-leaks --out-dir "$out/$folder" "$f" >>"$log.one" 2>&1
        r=$?
        if [ $r -ne 0 ] && [ $r -ne 1 ]; then echo "qelemf: $f: CRASHED or hung (status $r)" >>"$log"; fi
      done <"$part"
      grep '^qelemf: ' "$log.one" >>"$log" 2>/dev/null
      rm -f "$log.one"
    fi
    rm -f "$part"
  done
  crashes=$(grep -c 'CRASHED' "$log")
  leaks=$(grep -c 'behind$' "$log")
  failed=$(grep '^qelemf: ' "$log" | grep -v -e 'CRASHED' -e 'behind$' | cut -d: -f2 | sort -u | grep -c .)
  decoded=$(find "$out/$folder" -name '*.png' | grep -c .)
  echo "$folder: $total files, $decoded decoded, $failed failed, $leaks leaked, $crashes crashed"
  if [ "$leaks" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    status=1
    grep -E 'behind$|CRASHED' "$log" | head -20
  fi
  if [ $((decoded + failed + crashes)) -lt "$total" ]; then
    echo "$folder: $((total - decoded - failed - crashes)) file(s) gave neither an image nor a message"
    status=1
  fi
done
exit $status
