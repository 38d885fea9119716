#!/bin/sh
# qelemf's options, each through what it does to real files: sizes and densities of the PNGs,
# pixels, streams, batches, documents. usage: cli_options.sh QELEMF CLI_TOOL SAMPLE.emf SECTION
# Sections: basics size background batch info compressed extract corpus
set -u
qelemf=$1 tool=$2 sample=$3 section=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/qelemf-options.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0 passed=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then passed=$((passed + 1)); else
    echo "FAIL $1: expected [$2], got [$3]"; failed=$((failed + 1)); fi
}
size() { "$tool" png "$1" | sed -n 1p; }

# A placeable WMF, 576 x 288 units at 576 per inch (96 x 48 pixels): a red rectangle over it all.
wmf="$work/red.wmf"
printf '\327\315\306\232\000\000\000\000\000\000\100\002\040\001\100\002\000\000\000\000\021\127' >"$wmf"
printf '\001\000\011\000\000\003\043\000\000\000\001\000\007\000\000\000\000\000' >>"$wmf"
printf '\005\000\000\000\014\002\040\001\100\002' >>"$wmf"
printf '\007\000\000\000\374\002\000\000\377\000\000\000\000\000' >>"$wmf"
printf '\004\000\000\000\055\001\000\000' >>"$wmf"
printf '\007\000\000\000\033\004\040\001\100\002\000\000\000\000' >>"$wmf"
printf '\003\000\000\000\000\000' >>"$wmf"
# The same drawing without its placeable header: sized from its frame instead.
plain="$work/plain.wmf"
tail -c +23 "$wmf" >"$plain"

case "$section" in
basics)
  "$qelemf" --help >"$work/help" 2>&1; check "--help exits 0" 0 $?
  check "--help lists --dpi" 1 "$(grep -c -- '--dpi N' "$work/help")"
  check "--version" "qelemf" "$("$qelemf" --version | cut -d' ' -f1)"
  "$qelemf" >/dev/null 2>&1; check "no input is a usage error" 2 $?
  "$qelemf" --frobnicate x.emf >/dev/null 2>&1; check "unknown option" 2 $?
  "$qelemf" -d abc x.emf >/dev/null 2>&1; check "bad number" 2 $?
  "$qelemf" -o a.png x.emf y.emf >/dev/null 2>&1; check "-o with two inputs" 2 $?
  # From another folder, a relative output lands there.
  (cd "$work" && "$qelemf" -o here.png "$sample"); check "relative -o" "302 189 3 3780" "$(size "$work/here.png")"
  # Standard input to a file, and to standard output.
  "$qelemf" - -o "$work/in.png" <"$sample"; check "stdin" "302 189 3 3780" "$(size "$work/in.png")"
  "$qelemf" -o - "$sample" >"$work/out.png"; check "-o -" "302 189 3 3780" "$(size "$work/out.png")"
  cmp -s "$work/in.png" "$work/out.png"; check "stdin and stdout give the same bytes" 0 $?
  "$qelemf" - <"$sample" >"$work/pipe.png"; check "stdin without -o goes to stdout" "302 189 3 3780" "$(size "$work/pipe.png")"
  "$qelemf" -v -o "$work/v.png" "$sample" 2>"$work/v.err"
  check "-v says where" "qelemf: $sample: wrote $work/v.png (302 x 189, RGB)" "$(cat "$work/v.err")"
  "$qelemf" -o "$work/quiet.png" "$sample" 2>"$work/q.err"; check "quiet by default" "" "$(cat "$work/q.err")"
  ;;
size)
  "$qelemf" -d 192 -o "$work/d.png" "$sample"; check "-d 192 doubles, pHYs 192 dpi" "604 378 4 7559" "$(size "$work/d.png")"
  "$qelemf" -z 2 -o "$work/z.png" "$sample"; check "-z 2 doubles at 96 dpi" "604 378 4 3780" "$(size "$work/z.png")"
  "$qelemf" -d 48 -o "$work/d48.png" "$sample"; check "-d 48 halves" "151 94 3 1890" "$(size "$work/d48.png")"
  "$qelemf" -w 500 -o "$work/w.png" "$sample"; check "-w 500" "500 313" "$(size "$work/w.png" | cut -d' ' -f1-2)"
  "$qelemf" -h 100 -o "$work/h.png" "$sample"; check "-h 100" "160 100" "$(size "$work/h.png" | cut -d' ' -f1-2)"
  "$qelemf" -w 1000 -h 100 -o "$work/wh.png" "$sample"; check "-w -h fit inside" "160 100" "$(size "$work/wh.png" | cut -d' ' -f1-2)"
  "$qelemf" -w 999 -o "$work/w999.png" "$sample"; check "-w 999 exact" "999" "$(size "$work/w999.png" | cut -d' ' -f1)"
  "$qelemf" -o "$work/p.png" "$wmf"; check "placeable WMF" "96 48 3" "$(size "$work/p.png" | cut -d' ' -f1-3)"
  "$qelemf" -d 192 -o "$work/p2.png" "$wmf"; check "placeable WMF -d 192" "192 96 3 7559" "$(size "$work/p2.png")"
  "$qelemf" -w 300 -o "$work/p3.png" "$wmf"; check "placeable WMF -w 300" "300 150" "$(size "$work/p3.png" | cut -d' ' -f1-2)"
  check "placeable WMF drawn, not padded" "255 0 0 255" "$("$tool" png "$work/p3.png" 150 75 | sed -n 2p)"
  "$qelemf" -o "$work/q.png" "$plain" && natural=$(size "$work/q.png" | cut -d' ' -f1-2)
  "$qelemf" -z 2 -o "$work/q2.png" "$plain"
  w=$(echo "$natural" | cut -d' ' -f1); h=$(echo "$natural" | cut -d' ' -f2)
  check "plain WMF -z 2" "$((w * 2)) $((h * 2))" "$(size "$work/q2.png" | cut -d' ' -f1-2)"
  "$qelemf" -d 0 "$sample" >/dev/null 2>&1; check "-d 0 refused" 2 $?
  ;;
background)
  "$qelemf" -d 192 -o "$work/t.png" "$sample"
  check "uncovered corner transparent" 0 "$("$tool" png "$work/t.png" 603 377 | sed -n 2p | cut -d' ' -f4)"
  "$qelemf" -d 192 -b '#00ff00' -o "$work/b.png" "$sample"
  check "-b opaque gives RGB" 3 "$(size "$work/b.png" | cut -d' ' -f3)"
  check "-b fills the uncovered corner" "0 255 0 255" "$("$tool" png "$work/b.png" 603 377 | sed -n 2p)"
  check "-b keeps the drawing" "$("$tool" png "$work/t.png" 300 100 | sed -n 2p)" "$("$tool" png "$work/b.png" 300 100 | sed -n 2p)"
  "$qelemf" -d 192 -b white -o "$work/white.png" "$sample"
  check "-b white" "255 255 255 255" "$("$tool" png "$work/white.png" 603 377 | sed -n 2p)"
  # Red and blue apart (green and white would hide them swapped), opaque and half transparent.
  "$qelemf" -d 192 -b '#ff0010' -o "$work/red.png" "$sample"
  check "-b red, opaque" "255 0 16 255" "$("$tool" png "$work/red.png" 603 377 | sed -n 2p)"
  "$qelemf" -d 192 -b '#ff001080' -o "$work/half.png" "$sample"
  check "-b half transparent gives RGBA" 4 "$(size "$work/half.png" | cut -d' ' -f3)"
  check "-b half transparent red" "255 0 16 128" "$("$tool" png "$work/half.png" 603 377 | sed -n 2p)"
  "$qelemf" -b nocolour "$sample" >/dev/null 2>&1; check "-b bad colour" 2 $?
  ;;
batch)
  mkdir -p "$work/in" "$work/j1" "$work/j4"
  for n in 1 2 3 4 5 6; do cp "$sample" "$work/in/s$n.emf"; cp "$wmf" "$work/in/w$n.wmf"; done
  head -c 300 /dev/zero >"$work/in/s3.emf"
  "$qelemf" -j 1 --out-dir "$work/j1" "$work"/in/* 2>"$work/j1.err"; check "-j 1 fails for the bad file" 1 $?
  "$qelemf" -j 4 --out-dir "$work/j4" "$work"/in/* 2>"$work/j4.err"; check "-j 4 fails for the bad file" 1 $?
  diff -r "$work/j1" "$work/j4" >/dev/null; check "-j 4 writes the bytes of -j 1" 0 $?
  cmp -s "$work/j1.err" "$work/j4.err"; check "messages in input order" 0 $?
  check "one message, no progress off a terminal" 1 "$(wc -l <"$work/j4.err")"
  check "PNGs written" 11 "$(ls "$work/j4" | wc -l)"
  mkdir -p "$work/a" "$work/b" "$work/dup"
  cp "$sample" "$work/a/x.emf"; cp "$wmf" "$work/b/x.emf"
  "$qelemf" --out-dir "$work/dup" "$work/a/x.emf" "$work/b/x.emf" 2>"$work/dup.err"
  check "a second input of one name fails" 1 $?
  check "the first one stays" "302 189" "$(size "$work/dup/x.png" | cut -d' ' -f1-2)"
  check "the clash is named" 1 "$(grep -c "b/x.emf: its output .* is already written" "$work/dup.err")"
  if command -v script >/dev/null; then  # a terminal on stderr: a progress line, cleared at the end
    mkdir -p "$work/pty"
    script -qec "'$qelemf' -j 2 --out-dir '$work/pty' '$work/in/s1.emf' '$work/in/w1.wmf' '$work/in/s2.emf'" \
      /dev/null >"$work/pty.out" </dev/null
    if [ $? -eq 0 ]; then
      check "progress on a terminal" 1 "$(grep -c 'qelemf: 1/3 w1.wmf' "$work/pty.out")"
    else
      echo "no terminal to be had here: the progress line is not checked"
    fi
  fi
  "$qelemf" --out-dir "$work/new/deeper" "$sample"; check "--out-dir is made" "302 189" "$(size "$work/new/deeper/shapes.png" | cut -d' ' -f1-2)"
  "$qelemf" --out-dir "$work/in/s1.emf/x" "$sample" 2>/dev/null; check "--out-dir that cannot be made" 1 $?
  "$qelemf" --check-leaks -j 3 --out-dir "$work/j1" "$work"/in/s1.emf "$work"/in/w2.wmf; check "--check-leaks -j" 0 $?
  ;;
info)
  "$qelemf" --info "$sample" "$wmf" "$plain" >"$work/info" 2>&1; check "--info exits 0" 0 $?
  check "one object per file" 3 "$(grep -c '^{"file":' "$work/info")"
  check "EMF kind and size" 1 "$(grep -c '"kind":"EMF".*"frame":\[0,0,8000,5000\].*"width":302,"height":189,"dpi":96,"mask":false' "$work/info")"
  check "EMF records" 1 "$(grep -c '"EMR_HEADER":1,' "$work/info")"
  check "skipped with reason" 3 "$(grep -c '"skipped":{.*"skipped_reason":' "$work/info")"
  check "placeable kind" 1 "$(grep -c '"kind":"WMF placeable".*"units_per_inch":576.*"width":96,"height":48' "$work/info")"
  check "plain kind" 1 "$(grep -c '"kind":"WMF",.*"META_RECTANGLE":1' "$work/info")"
  "$qelemf" --info -d 192 "$sample" >"$work/info2"
  check "--info at the chosen resolution" 1 "$(grep -c '"width":604,"height":378,"dpi":192,"mask":true' "$work/info2")"
  check "--info writes no PNG" 0 "$(find "$work" -name '*.png' | wc -l)"
  ;;
compressed)
  gzip -c "$sample" >"$work/s.emz"; gzip -c "$wmf" >"$work/w.wmz"
  "$qelemf" -o "$work/emz.png" "$work/s.emz"; "$qelemf" -o "$work/emf.png" "$sample"
  cmp -s "$work/emz.png" "$work/emf.png"; check ".emz gives the EMF's bytes" 0 $?
  "$qelemf" -o "$work/wmz.png" "$work/w.wmz"; check ".wmz" "96 48 3" "$(size "$work/wmz.png" | cut -d' ' -f1-3)"
  gzip -c "$sample" | "$qelemf" - -o "$work/pipe.png"; check ".emz on stdin" 0 $?
  head -c 67108864 /dev/zero | gzip -9 >"$work/bomb.emz"
  "$qelemf" -o "$work/bomb.png" "$work/bomb.emz" 2>"$work/bomb.err"; check "gzip bomb refused" 1 $?
  check "bomb named" 1 "$(grep -c 'refused as a bomb' "$work/bomb.err")"
  head -c 100 "$work/s.emz" >"$work/cut.emz"
  "$qelemf" -o "$work/cut.png" "$work/cut.emz" 2>/dev/null; check "cut gzip fails" 1 $?
  ;;
extract)
  "$tool" zip "$work/doc.docx" "[Content_Types].xml=$sample" "word/media/image1.emf=$sample" \
    "word/media/image2.wmf=$wmf" "../../escape/x.emf=$sample" "/abs/y.wmf=$wmf" "word/bomb.emf=zeros:67108864"
  mkdir -p "$work/out" "$work/sub/inner"
  (cd "$work/sub/inner" && "$qelemf" --extract "$work/doc.docx" --out-dir "$work/out" 2>"$work/x.err")
  check "--extract fails for the bomb only" 1 $?
  check "member path names the output" "302 189" "$(size "$work/out/word_media_image1.png" | cut -d' ' -f1-2)"
  check "WMF member" "96 48" "$(size "$work/out/word_media_image2.png" | cut -d' ' -f1-2)"
  check "../ never leaves the folder" "302 189" "$(size "$work/out/escape_x.png" | cut -d' ' -f1-2)"
  check "absolute member stays inside" "96 48" "$(size "$work/out/abs_y.png" | cut -d' ' -f1-2)"
  check "nothing written outside" "inner" "$(ls "$work/sub")"
  check "no other output" 4 "$(ls "$work/out" | wc -l)"
  check "bomb refused" 1 "$(grep -c 'word/bomb.emf: .*refused' "$work/x.err")"
  # An OpenDocument file keeps its pictures under Pictures/; two documents prefix their names.
  "$tool" zip "$work/doc.odt" "mimetype=$sample" "Pictures/10000201.wmf=$wmf"
  "$qelemf" --extract "$work/doc.odt" "$work/doc.docx" --out-dir "$work/two" 2>/dev/null
  check "ODF picture" "96 48" "$(size "$work/two/doc_odt_Pictures_10000201.png" | cut -d' ' -f1-2)"
  check "second document prefixed" "302 189" "$(size "$work/two/doc_docx_word_media_image1.png" | cut -d' ' -f1-2)"
  "$qelemf" --extract "$sample" 2>"$work/nz.err"; check "not a document" 1 $?
  ;;
corpus)
  corpus=$5
  [ -d "$corpus/wmf" ] || { echo "corpus not found at $corpus: skipped"; exit 77; }
  mkdir -p "$work/j1" "$work/jn"
  "$qelemf" -j 1 --out-dir "$work/j1" "$corpus"/wmf/*.wmf 2>"$work/j1.err"
  "$qelemf" -j 8 --out-dir "$work/jn" "$corpus"/wmf/*.wmf 2>"$work/jn.err"
  diff -r "$work/j1" "$work/jn" >/dev/null; check "corpus -j 8 writes the bytes of -j 1" 0 $?
  cmp -s "$work/j1.err" "$work/jn.err"; check "corpus messages in the same order" 0 $?
  ;;
*) echo "unknown section $section"; exit 2 ;;
esac
echo "$section: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
