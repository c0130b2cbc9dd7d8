#!/usr/bin/env bash
# Everything from a fresh machine: the packages the program needs, a release
# build in build-example/, and a run of grpaudit on the bundled example in
# run/. Shows each command, grpaudit's own output and the report; the build's
# output only when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-example

# Runs a command shown as typed, its output kept in $build/NAME.log and shown
# only when it fails.
quietly() {
  local name=$1
  shift
  echo "\$ $*"
  mkdir -p "$build"
  if ! "$@" >"$build/$name.log" 2>&1; then
    cat "$build/$name.log" >&2
    exit 1
  fi
}

echo "\$ scripts/bootstrap.sh program"
scripts/bootstrap.sh program
quietly configure cmake -S . -B "$build" -DBUILD_TESTING=OFF
quietly build cmake --build "$build" -j"${JOBS:-$(nproc)}"

mkdir -p run
cd run
echo "\$ cd run && WCHOME=../examples/ ../$build/src/grpaudit ../examples/uucp.log"
status=0
WCHOME=../examples/ "../$build/src/grpaudit" ../examples/uucp.log || status=$?
echo "grpaudit exit status: $status"
# The report is the DOS machine's text: code page 437, CR LF line ends.
if [ -f GRPAUDIT.RPT ]; then
  echo "\$ iconv -f CP437 -t UTF-8 GRPAUDIT.RPT"
  iconv -f CP437 -t UTF-8 GRPAUDIT.RPT
fi
exit "$status"
