#!/usr/bin/env bash
# Everything from a fresh machine: packages, build, and every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
