#!/bin/sh
# Builds both targets and runs every test: win32 under Wine (the platform's GDI), linux on our gdi/,
# and the conformance run that compares the two pixel for pixel.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
cmake --preset win32
cmake --build --preset win32
cmake --preset linux
cmake --build --preset linux
status=0
ctest --preset win32 || status=1
ctest --preset linux || status=1

# The linux tests again under ASan and UBSan, corpus included, and the thread test under TSan, each in
# a tree of its own. -O1 and line tables only (-g1) keep building and running them short enough for a
# 2-core CI machine; the conformance runs stay with the release tree (they compare against Wine, not
# against themselves).
jobs=$(nproc 2>/dev/null || echo 2)
sanitized() {  # tree, extra cmake arguments...
  tree=$1
  shift
  cmake -S . -B "build/$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" "$@"
}
sanitized asan -DQELEMF_SANITIZE=ON
cmake --build build/asan
# The desktop tests load the module into Debian's own programs, which carry no ASan runtime.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 2400 -E '^desktop\.' || status=1
sanitized tsan -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
cmake --build build/tsan --target gdi_threads_test
TSAN_OPTIONS=halt_on_error=1 QELEMF_THREADS_STRIDE=4 \
  ctest --test-dir build/tsan --output-on-failure -R '^CorpusOnThreads' || status=1

# The fuzz targets keep building (a clang tree: libFuzzer); their crashers replay in the trees above.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DQELEMF_BUILD_FUZZERS=ON -DQELEMF_BUILD_TESTS=OFF
cmake --build build/fuzz || status=1
exit $status
