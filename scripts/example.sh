#!/usr/bin/env bash
# Everything from a fresh machine: packages, build, and a run of grpaudit on
# the bundled example. The report is written to run/GRPAUDIT.RPT and shown.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
BUILD_DIR=build scripts/build.sh -DGRPAUDIT_BUILD_TESTS=OFF
mkdir -p run
cd run
status=0
WCHOME=../examples/ ../build/src/grpaudit ../examples/uucp.log || status=$?
echo "grpaudit exit status: $status"
[ -f GRPAUDIT.RPT ] && iconv -f CP437 -t UTF-8 GRPAUDIT.RPT | tr -d '\r'
exit "$status"
