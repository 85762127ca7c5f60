#!/bin/sh
# Builds the response-reader fuzz target with clang and runs it.
#   scripts/fuzz.sh [SECONDS]     (default 30)
# Environment: TEPSIL_FUZZ_BUILD, the build directory (default build-fuzz);
# TEPSIL_FUZZ_JOBS, parallel fuzzing processes (default 1).
# New inputs are kept in $TEPSIL_FUZZ_BUILD/corpus; the seeds in
# client/testing/fuzz/corpus are only read.  Exits non-zero on a finding.
set -eu
seconds=${1:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TEPSIL_FUZZ_BUILD:-$root/build-fuzz}
jobs=${TEPSIL_FUZZ_JOBS:-1}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DTEPSIL_FUZZ=ON -DTEPSIL_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target response_reader_fuzz -j"$(nproc)"

mkdir -p "$build/corpus" "$build/findings"
cd "$build/findings"
if [ "$jobs" -gt 1 ]; then
  set -- -jobs="$jobs" -workers="$jobs"
else
  set --
fi
exec "$build/client/testing/response_reader_fuzz" "$@" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
  "$build/corpus" "$root/client/testing/fuzz/corpus"
