#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the unit and
# end-to-end tests, short fuzzing runs, and the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

scripts/setup.sh

echo "== build (warnings are errors)"
scripts/build.sh build -DTEPSIL_WERROR=ON -DTEPSIL_TESTS=ON -DTEPSIL_BENCH=ON
echo "== unit and end-to-end tests"
(cd build && ctest -j"$((jobs < 8 ? 8 : jobs))" --output-on-failure)

# fuzz FUZZER SECONDS: a short run of one fuzz target (see scripts/fuzz.sh).
fuzz() {
  echo "== fuzzing $1 for $2 s"
  local fuzz_log
  fuzz_log=$(mktemp)
  if ! scripts/fuzz.sh "$2" "$1" >"$fuzz_log" 2>&1; then
    tail -n 60 "$fuzz_log"
    echo "fuzzing $1 found a failure (log: $fuzz_log)" >&2
    exit 1
  fi
  grep -E '^Done [0-9]+ runs' "$fuzz_log" || true
  rm -f "$fuzz_log"
}
fuzz response_reader 20
fuzz scratch_growth 10
fuzz redirect 20

echo "== unit tests under the sanitizers"
scripts/build.sh build-sanitize -DTEPSIL_WERROR=ON -DTEPSIL_SANITIZE=ON -DTEPSIL_TESTS=ON -DTEPSIL_BENCH=OFF -DTEPSIL_E2E_TESTS=OFF
(cd build-sanitize && ctest -j"$jobs" --output-on-failure)
