#!/bin/sh
# Builds the response reader's fuzz targets with clang and runs them for
# SECONDS in all: two thirds for the one over bodies as they come, then a
# third for the one over bodies grown past the scratch stack's mapping size
# (each of its runs reads megabytes, so it makes few).
#   scripts/fuzz.sh [SECONDS]     (default 30)
# Environment: TEPSIL_FUZZ_BUILD, the build directory (default build-fuzz);
# TEPSIL_FUZZ_JOBS, parallel fuzzing processes (default 1).
# New inputs are kept in $TEPSIL_FUZZ_BUILD/corpus and growth_corpus; the
# seeds in client/json/fuzz are only read.  Exits non-zero on a finding.
set -eu
seconds=${1:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TEPSIL_FUZZ_BUILD:-$root/build-fuzz}
jobs=${TEPSIL_FUZZ_JOBS:-1}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DTEPSIL_FUZZ=ON -DTEPSIL_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target response_reader_fuzz scratch_growth_fuzz -j"$(nproc)"

mkdir -p "$build/corpus" "$build/growth_corpus" "$build/findings"
cd "$build/findings"
if [ "$jobs" -gt 1 ]; then
  set -- -jobs="$jobs" -workers="$jobs"
else
  set --
fi
growth_seconds=$(( (seconds + 2) / 3 ))
"$build/client/json/response_reader_fuzz" "$@" \
  -max_total_time="$(( seconds - growth_seconds ))" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
  "$build/corpus" "$root/client/json/fuzz/corpus"
exec "$build/client/json/scratch_growth_fuzz" "$@" \
  -max_total_time="$growth_seconds" -timeout=120 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
  "$build/growth_corpus" "$root/client/json/fuzz/growth_corpus"
