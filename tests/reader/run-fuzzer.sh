#!/bin/sh
# Builds the reader's libFuzzer target with clang (fuzzer, ASan, UBSan) in
# a build tree of its own and runs it for SECONDS, seeded with the test
# fixtures. A crash, leak, undefined behaviour or oversized allocation
# exits non-zero and leaves the input in reader-fuzz-artifacts/.

# usage: tests/reader/run-fuzzer.sh [SECONDS (60)] [libFuzzer options...]
# READER_FUZZ_BUILD: the build tree (default: build-fuzz-reader in the source tree)
set -eu

seconds=${1:-60}
[ $# -gt 0 ] && shift
here=$(cd "$(dirname "$0")" && pwd)
build=${READER_FUZZ_BUILD:-$(cd "$here/../.." && pwd)/build-fuzz-reader}

command -v clang++ >/dev/null || { echo "run-fuzzer.sh: clang++ is needed" >&2; exit 2; }
CC=clang CXX=clang++ cmake -S "$here/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target reader_fuzz -j"$(nproc)" >/dev/null

# New inputs go into the first corpus directory, so the fixtures (the
# second) stay as they are.
corpus=$build/reader-fuzz-corpus
artifacts=$build/reader-fuzz-artifacts
mkdir -p "$corpus" "$artifacts"

# -close_fd_mask=2 silences the reader's refusal messages; libFuzzer and
# the sanitizers still report on the original stderr.
exec "$build/reader_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=30 -close_fd_mask=2 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" "$corpus" "$here/fixtures"
