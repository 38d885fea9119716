#!/bin/sh
# The gdk-pixbuf loader through real clients, against a loader cache made for the test:
# gdk-pixbuf-thumbnailer and a program that calls gdk_pixbuf_new_from_file_at_size.
#   desktop_test.sh loader LOADER.so QUERY_LOADERS CLIENT SAMPLE.emf
#   desktop_test.sh deb BUILD_DIR QUERY_LOADERS CLIENT SAMPLE.emf   (builds the .deb, unpacks it into a
#                                                                    scratch root and uses that tree)
set -u
mode=$1 target=$2 query=$3 client=$4 sample=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/qelemf-desktop.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0 passed=0
check() {
  if [ "$2" = "$3" ]; then passed=$((passed + 1)); else
    echo "FAIL $1: expected [$2], got [$3]"; failed=$((failed + 1)); fi
}
command -v gdk-pixbuf-thumbnailer >/dev/null || { echo "gdk-pixbuf-thumbnailer not installed: skipped"; exit 77; }

# The placeable WMF of the option tests: 96 x 48 pixels, red all over.
wmf="$work/red.wmf"
printf '\327\315\306\232\000\000\000\000\000\000\100\002\040\001\100\002\000\000\000\000\021\127' >"$wmf"
printf '\001\000\011\000\000\003\043\000\000\000\001\000\007\000\000\000\000\000' >>"$wmf"
printf '\005\000\000\000\014\002\040\001\100\002' >>"$wmf"
printf '\007\000\000\000\374\002\000\000\377\000\000\000\000\000' >>"$wmf"
printf '\004\000\000\000\055\001\000\000' >>"$wmf"
printf '\007\000\000\000\033\004\040\001\100\002\000\000\000\000' >>"$wmf"
printf '\003\000\000\000\000\000' >>"$wmf"
cp "$sample" "$work/shapes.emf"

loader=$target
if [ "$mode" = deb ]; then
  (cd "$target" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
  deb=$(ls "$work"/pkg/*.deb)
  depends=$(dpkg-deb -f "$deb" Depends)
  for p in libpng16-16 libminizip1 libgdk-pixbuf-2.0-0 fonts-dejavu-core; do
    check "Depends names $p" 1 "$(echo "$depends" | tr ',' '\n' | grep -c "^ *$p\$")"
  done
  dpkg -x "$deb" "$work/root"
  root="$work/root"
  check "man page" 1 "$(ls "$root"/usr/share/man/man1/qelemf.1* | wc -l)"
  check "thumbnailer file" 1 "$(grep -c 'MimeType=image/emf;image/wmf;' "$root/usr/share/thumbnailers/qelemf.thumbnailer")"
  # The installed program converts with its installed plug-in, from any folder.
  (cd "$work" && "$root/usr/bin/qelemf" -o installed.png shapes.emf); check "installed qelemf" 0 $?
  check "installed qelemf's PNG" 1 "$(head -c 8 "$work/installed.png" | grep -c PNG)"
  loader=$(find "$root" -name 'libpixbufloader-qelemf.so')
fi

"$query" "$loader" >"$work/loaders.cache"
check "the cache lists the loader" 1 "$(grep -c '"image/emf" "image/wmf" "image/x-emf" "image/x-wmf" "application/x-msmetafile"' "$work/loaders.cache")"
export GDK_PIXBUF_MODULE_FILE="$work/loaders.cache"
unset QELEMF_PLUGIN

gdk-pixbuf-thumbnailer -s 128 "$work/shapes.emf" "$work/emf-thumb.png"; check "EMF thumbnail" 0 $?
gdk-pixbuf-thumbnailer -s 64 "$work/red.wmf" "$work/wmf-thumb.png"; check "WMF thumbnail" 0 $?
check "EMF thumbnail is a PNG" 1 "$(head -c 8 "$work/emf-thumb.png" 2>/dev/null | grep -c PNG)"
check "WMF thumbnail is a PNG" 1 "$(head -c 8 "$work/wmf-thumb.png" 2>/dev/null | grep -c PNG)"

check "EMF at its own size" "302 189" "$("$client" "$work/shapes.emf" -1 -1 | cut -d' ' -f1-2)"
check "EMF drawn at 151 x 95" "151 95" "$("$client" "$work/shapes.emf" 151 200 | cut -d' ' -f1-2)"
check "WMF drawn at 200 x 100, red" "200 100 255 0 0" "$("$client" "$work/red.wmf" 200 200)"
head -c 100 /dev/urandom >"$work/noise.emf"
"$client" "$work/noise.emf" 64 64 2>/dev/null; check "noise is refused" 1 $?
echo "$mode: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
