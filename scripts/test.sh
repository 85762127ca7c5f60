#!/usr/bin/env bash
# Installs what is needed and runs every stage of testing in turn, stopping
# at the first that fails: a check that the end-to-end tests can make their
# namespaces here, the build, the unit and end-to-end tests, short fuzzing
# runs, and the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
#
# The last two lines say whether every stage passed (or which one failed
# and which were not run), then the tests counted over all stages:
#   tests: N passed, N failed, N skipped
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0 failed=0 skipped=0

# Adds the tests of the CTest JUnit report $1 to the totals.  CTest's own
# summary counts a skipped test as passed; here it counts as skipped, and a
# test not run because its set-up failed counts as failed, as CTest has it.
add_ctest_counts() {
  local counts p f s
  counts=$(/usr/bin/python3 - "$1" <<'EOF'
import sys
import xml.etree.ElementTree as tree

passed = failed = skipped = 0
for case in tree.parse(sys.argv[1]).getroot().iter("testcase"):
    status, reason = case.get("status"), case.find("skipped")
    if status == "run":
        passed += 1
    elif status == "disabled" or (status == "notrun" and reason is not None
                                  and reason.get("message", "").startswith("SKIP_")):
        skipped += 1
    else:
        failed += 1
print(passed, failed, skipped)
EOF
  ) || return 1
  read -r p f s <<<"$counts"
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
  echo "== this run of CTest: $p tests passed, $f failed, $s skipped"
}

# Runs CTest in the build directory $1 with the options that follow.
run_ctest() {
  local directory=$1 report=$scratch/junit.xml status
  shift
  rm -f "$report"
  (cd "$directory" && ctest --output-on-failure --output-junit "$report" "$@")
  status=$?
  if [[ -f $report ]]; then
    add_ctest_counts "$report" || status=1
  fi
  return "$status"
}

# fuzz_run FUZZER SECONDS: a short run of one fuzz target (see
# scripts/fuzz.sh), which counts as one test.
fuzz_run() {
  local log
  log=$(mktemp)
  if scripts/fuzz.sh "$2" "$1" >"$log" 2>&1; then
    passed=$((passed + 1))
    grep -E '^(fuzz:|== fuzzing|Done [0-9]+ runs)' "$log"
    rm -f "$log"
  else
    failed=$((failed + 1))
    tail -n 60 "$log"
    echo "fuzzing $1 found a failure (log: $log)" >&2
    return 1
  fi
}

stage_setup() {
  scripts/setup.sh
}
stage_namespaces() {
  /usr/bin/python3 tests/fixture/isolation.py && echo "root, and the network and mount namespaces can be made here"
}
stage_build() {
  scripts/build.sh build -DTEPSIL_WERROR=ON -DTEPSIL_TESTS=ON -DTEPSIL_BENCH=ON
}
stage_tests() {
  run_ctest build -j"$((jobs < 8 ? 8 : jobs))"
}
stage_fuzzing() {
  fuzz_run response_reader 20 && fuzz_run scratch_growth 10 && fuzz_run redirect 20
}
stage_sanitizers() {
  scripts/build.sh build-sanitize -DTEPSIL_WERROR=ON -DTEPSIL_SANITIZE=ON -DTEPSIL_TESTS=ON -DTEPSIL_BENCH=OFF \
    -DTEPSIL_E2E_TESTS=OFF &&
    run_ctest build-sanitize -j"$jobs"
}

stages=(setup namespaces build tests fuzzing sanitizers)
declare -A about=(
  [setup]="installing the Debian packages needed"
  [namespaces]="checking that the end-to-end tests can run here"
  [build]="building (warnings are errors)"
  [tests]="unit and end-to-end tests"
  [fuzzing]="short runs of each fuzz target"
  [sanitizers]="unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
)

failed_stage=
not_run=()
for stage in "${stages[@]}"; do
  if [[ -n $failed_stage ]]; then
    not_run+=("$stage")
    continue
  fi
  echo "== $stage: ${about[$stage]}"
  "stage_$stage" || failed_stage=$stage
done

listed() { local IFS=,; echo "$*" | sed 's/,/, /g'; }
echo
if [[ -z $failed_stage ]]; then
  echo "test.sh: every stage passed ($(listed "${stages[@]}"))"
elif ((${#not_run[@]})); then
  echo "test.sh: stage '$failed_stage' failed; not run: $(listed "${not_run[@]}")"
else
  echo "test.sh: stage '$failed_stage' failed (the last stage; the others passed)"
fi
echo "tests: $passed passed, $failed failed, $skipped skipped"
[[ -z $failed_stage ]]
