#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the unit and
# end-to-end tests, the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short fuzzing run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

scripts/setup.sh

echo "== build (warnings are errors)"
scripts/build.sh build -DTEPSIL_WERROR=ON
echo "== unit and end-to-end tests"
(cd build && ctest -j"$((jobs < 8 ? 8 : jobs))" --output-on-failure)

echo "== unit tests under the sanitizers"
scripts/build.sh build-sanitize -DTEPSIL_WERROR=ON -DTEPSIL_SANITIZE=ON -DTEPSIL_BENCH=OFF -DTEPSIL_E2E_TESTS=OFF
(cd build-sanitize && ctest -j"$jobs" --output-on-failure)

if [[ -x scripts/fuzz.sh ]]; then
  echo "== fuzzing"
  scripts/fuzz.sh 30
fi
