#!/bin/sh
# scripts/install-deps.sh as a user who is not root would meet it, against stand-ins of id, dpkg-query,
# sudo and apt-get on a PATH of their own: which groups ask for what, sudo when it is there, and the
# one command for root when it is not. usage: install_deps_test.sh SCRIPT
set -u
script=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/qelemf-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0 passed=0
check() {
  if [ "$2" = "$3" ]; then passed=$((passed + 1)); else
    echo "FAIL $1: expected [$2], got [$3]"; failed=$((failed + 1)); fi
}
bin="$work/bin"
shell=$(command -v sh)
mkdir -p "$bin"
for tool in grep env; do ln -s "$(command -v $tool)" "$bin/$tool"; done
printf '#!/bin/sh\necho 1000\n' >"$bin/id"
# Every package is missing but the ones named in $work/installed.
printf '#!/bin/sh\nfor p; do :; done\ngrep -qx "$p" "%s/installed" && echo "install ok installed"\n' "$work" >"$bin/dpkg-query"
printf '#!/bin/sh\necho "apt-get $*" >>"%s/calls"\n' "$work" >"$bin/apt-get"
chmod +x "$bin"/*
: >"$work/installed"

PATH="$bin" "$shell" "$script" linux fonts >"$work/out" 2>&1
check "no sudo: stops" 1 $?
check "no sudo: one command for root" 1 "$(grep -c '^  apt-get update && apt-get install -y --no-install-recommends .*cmake' "$work/out")"
command_line=$(grep '^  apt-get' "$work/out")
check "the convert path asks for no Wine, cross compiler or test package" "" \
  "$(echo "$command_line" | tr ' ' '\n' | grep -x 'wine\|wine32:i386\|g++-mingw-w64-i686\|libgtest-dev\|libstb-dev')"
check "the convert path asks for the fonts" 1 "$(echo "$command_line" | tr ' ' '\n' | grep -cx 'fonts-dejavu-core')"
check "nothing ran" 0 "$(cat "$work/calls" 2>/dev/null | wc -l)"

PATH="$bin" "$shell" "$script" win32 >"$work/out" 2>&1
check "win32 adds i386 first" 1 "$(grep -c '^  dpkg --add-architecture i386 && apt-get update && apt-get install .*wine32:i386' "$work/out")"

printf '#!/bin/sh\necho "sudo $*" >>"%s/calls"\n' "$work" >"$bin/sudo"
chmod +x "$bin/sudo"
PATH="$bin" "$shell" "$script" linux >"$work/out" 2>&1
check "with sudo: installs" 0 $?
check "with sudo: apt-get through sudo" 1 "$(grep -c '^sudo env DEBIAN_FRONTEND=noninteractive apt-get install .*libminizip-dev' "$work/calls")"

grep -o '^group_linux="[^"]*' "$script" | cut -d'"' -f2 | tr ' ' '\n' >"$work/installed"
: >"$work/calls"
PATH="$bin" "$shell" "$script" linux >"$work/out" 2>&1
check "all there: nothing to do" "0 0" "$? $(wc -l <"$work/calls")"
PATH="$bin" "$shell" "$script" nonsense >/dev/null 2>&1
check "unknown group" 2 $?
echo "install-deps: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
