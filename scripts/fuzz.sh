#!/bin/sh
# Builds the fuzz targets with clang and runs them, one after the other.
#   scripts/fuzz.sh [SECONDS [FUZZER...]]   (default 30 s each)
# FUZZER is response_reader (the document reading as bodies come),
# scratch_growth (bodies grown past the scratch stack's mapping size; each
# of its runs reads megabytes, so it makes few) or redirect (where a
# Location sends the next hop); default all three.
# Environment: TEPSIL_FUZZ_BUILD, the build directory (default build-fuzz);
# TEPSIL_FUZZ_JOBS, parallel fuzzing processes (default 1);
# ASAN_SYMBOLIZER_PATH, the llvm-symbolizer for reports (default: clang's).
# New inputs are kept in $TEPSIL_FUZZ_BUILD/corpus/FUZZER; the seeds in
# client/testing/fuzz are only read.  Exits non-zero on a finding.
set -eu
seconds=${1:-30}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- response_reader scratch_growth redirect
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TEPSIL_FUZZ_BUILD:-$root/build-fuzz}
jobs=${TEPSIL_FUZZ_JOBS:-1}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DTEPSIL_FUZZ=ON -DTEPSIL_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# A finding's report names functions and lines only through llvm-symbolizer;
# clang knows where its own version is (Debian's llvm-14 installs it).
: "${ASAN_SYMBOLIZER_PATH:=$(clang -print-prog-name=llvm-symbolizer)}"
if [ -x "$ASAN_SYMBOLIZER_PATH" ]; then
  export ASAN_SYMBOLIZER_PATH UBSAN_SYMBOLIZER_PATH="$ASAN_SYMBOLIZER_PATH"
  echo "fuzz: reports are symbolized by $ASAN_SYMBOLIZER_PATH" >&2
else
  echo "fuzz: llvm-symbolizer not found (Debian package llvm-14): reports will show bare addresses" >&2
fi

for fuzzer in "$@"; do
  case $fuzzer in
    response_reader) seeds=corpus max_len=65536 timeout=10 ;;
    scratch_growth) seeds=growth_corpus max_len=4096 timeout=120 ;;
    redirect) seeds=redirect_corpus max_len=4096 timeout=10 ;;
    *) echo "unknown fuzzer: $fuzzer" >&2; exit 2 ;;
  esac
  cmake --build "$build" --target "${fuzzer}_fuzz" -j"$(nproc)"
  mkdir -p "$build/corpus/$fuzzer" "$build/findings/$fuzzer"
  parallel=
  if [ "$jobs" -gt 1 ]; then
    parallel="-jobs=$jobs -workers=$jobs"
  fi
  echo "== fuzzing $fuzzer for $seconds s"
  # shellcheck disable=SC2086 # $parallel is zero or two options
  (cd "$build/findings/$fuzzer" &&
    "$build/client/testing/${fuzzer}_fuzz" $parallel \
      -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 \
      "$build/corpus/$fuzzer" "$root/client/testing/fuzz/$seeds")
done
