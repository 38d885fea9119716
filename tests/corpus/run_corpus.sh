#!/bin/sh
# usage: run_corpus.sh RUNNER HOST CORPUS OUTDIR
# Converts every file of CORPUS/{emf,wmf,bad} with the host in batches, checking for leaks. A decode
# failure is fine (bad/ is made of them); a crash, a hang or a leak fails the run. A batch that dies
# is rerun file by file to name the culprit. Prints decoded/failed counts per folder.
set -u
runner=$1 host=$2 corpus=$3 out=$4
if [ ! -d "$corpus/emf" ]; then
  echo "corpus not found at $corpus: skipped"
  exit 77
fi
status=0
for folder in emf wmf bad; do
  dir="$corpus/$folder"
  [ -d "$dir" ] || continue
  mkdir -p "$out/$folder"
  files=$(find "$dir" -maxdepth 1 -type f | sort)
  total=$(printf '%s\n' "$files" | grep -c .)
  log="$out/$folder.log"
  # One process for the whole folder: under Wine, starting a process costs more than most decodes.
  # shellcheck disable=SC2046,SC2086
  (IFS='
'; timeout 1800 $runner "$host" --check-leaks --out-dir "$out/$folder" $files) >"$log" 2>&1
  rc=$?
  if [ $rc -ne 0 ] && [ $rc -ne 1 ]; then
    echo "$folder: the batch ended with status $rc; rerunning file by file"
    : >"$log"
    printf '%s\n' "$files" | while IFS= read -r f; do
      timeout 120 $runner "$host" --check-leaks --out-dir "$out/$folder" "$f" >>"$log" 2>&1
      r=$?
      if [ $r -ne 0 ] && [ $r -ne 1 ]; then echo "qelemf: $f: CRASHED or hung (status $r)" >>"$log"; fi
    done
  fi
  failed=$(grep -c '^qelemf: ' "$log" | tr -d ' ')
  leaks=$(grep -c 'behind$' "$log" | tr -d ' ')
  crashes=$(grep -c 'CRASHED' "$log" | tr -d ' ')
  failed=$((failed - leaks - crashes))
  echo "$folder: $total files, $((total - failed - crashes)) decoded, $failed failed, $leaks leaked, $crashes crashed"
  if [ "$leaks" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    status=1
    grep -E 'behind$|CRASHED' "$log" | head -20
  fi
done
exit $status
