#!/usr/bin/env bash
# Everything from a fresh machine: packages, the Windows build (build-win,
# mingw-w64) with its unit tests under wine, the Linux build and every test,
# the Windows end-to-end runs among them; then the whole suite again built
# with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan), the .deb
# (built from build/) and the Windows .zip (from build-win), each listed,
# checked (lintian, mandoc) and built once more elsewhere to compare
# (scripts/check-packages.sh), and each fuzz target for a short while
# (build-fuzz, clang). Whatever build/ held before, the tests are
# configured on, and a suite in which ctest finds no test fails.
# JOBS sets the parallelism (default: every core); FUZZ_SECONDS the time of
# each fuzz target (default 20; 0 leaves fuzzing out).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
# The ctest logs that the closing count adds up.
ctest_logs=()

# run_suite DIR CMAKE-OPTION...: builds DIR with the tests and runs them all,
# whatever options DIR was configured with before.
run_suite() {
  local dir=$1
  shift
  BUILD_DIR=$dir scripts/build.sh -DBUILD_TESTING=ON -DGRPAUDIT_SANITIZE=OFF -DGRPAUDIT_FUZZ=OFF "$@"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$jobs" | tee "$dir/ctest.log"
  ctest_logs+=("$dir/ctest.log")
}

# The package of build/: its control data and contents.
check_package() {
  rm -f build/grpaudit_*.deb
  (cd build && cpack -G DEB >cpack.log) || { cat build/cpack.log >&2; return 1; }
  local deb
  deb=$(ls build/grpaudit_*.deb)
  echo "package: $deb"
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"
}

# The Windows package of build-win, and what it holds.
check_windows_package() {
  rm -f build-win/grpaudit-*.zip
  (cd build-win && cpack -G ZIP >cpack.log) || { cat build-win/cpack.log >&2; return 1; }
  local zip
  zip=$(ls build-win/grpaudit-*-win64.zip)
  echo "package: $zip"
  python3 -m zipfile -l "$zip"
}

scripts/bootstrap.sh program test

# wine runs in a prefix of this run's own, whose server goes with the run.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/grpaudit-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
scripts/wine-run.sh --version
run_suite build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
run_suite build -DGRPAUDIT_WINDOWS_EXE="$PWD/build-win/src/grpaudit.exe"

# A sanitizer report ends the program with a status no test expects.
export ASAN_OPTIONS=${ASAN_OPTIONS:-exitcode=86:detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-exitcode=87:print_stacktrace=1:halt_on_error=1}
run_suite build-asan -DGRPAUDIT_SANITIZE=ON -DGRPAUDIT_WINDOWS_EXE=


check_package
check_windows_package
# lintian and mandoc on them, and both built again elsewhere to compare.
JOBS=$jobs scripts/check-packages.sh

fuzz_seconds=${FUZZ_SECONDS:-20}
[ "$fuzz_seconds" -gt 0 ] && scripts/fuzz.sh "$fuzz_seconds"

# One closing line over every run of the suite.
total=0
for log in "${ctest_logs[@]}"; do
  n=$(sed -n 's/.* tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log")
  total=$((total + ${n:-0}))
done
echo "tests: $total passed, 0 failed" | tee build/test-summary.txt
