#!/usr/bin/env bash
# Everything from a fresh machine: packages, build, and every test; then the
# whole suite again built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan), and each fuzz target for a short while (build-fuzz, clang).
# JOBS sets the parallelism (default: every core); FUZZ_SECONDS the time of
# each fuzz target (default 20; 0 leaves fuzzing out).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
scripts/bootstrap.sh
scripts/build.sh
# Each suite's ctest summary is kept, for the closing count.
summary=build/test-summary.txt
ctest --test-dir build --output-on-failure -j"$jobs" | tee build/ctest.log

# A sanitizer report ends the program with a status no test expects.
export ASAN_OPTIONS=${ASAN_OPTIONS:-exitcode=86:detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-exitcode=87:print_stacktrace=1:halt_on_error=1}
BUILD_DIR=build-asan scripts/build.sh -DGRPAUDIT_SANITIZE=ON
ctest --test-dir build-asan --output-on-failure -j"$jobs" | tee build-asan/ctest.log

fuzz_seconds=${FUZZ_SECONDS:-20}
[ "$fuzz_seconds" -gt 0 ] && scripts/fuzz.sh "$fuzz_seconds"
# One closing line over both runs of the suite.
total=0
for log in build/ctest.log build-asan/ctest.log; do
  n=$(sed -n 's/.* tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log")
  total=$((total + ${n:-0}))
done
echo "tests: $total passed, 0 failed" | tee "$summary"
