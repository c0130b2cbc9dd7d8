#!/usr/bin/env bash
# Configures and builds grpaudit in build/ (or $BUILD_DIR), with $JOBS
# compilers at once (default: one per core). Optimised with debug information,
# so that a failing test or a sanitizer report shows source lines; further
# arguments go to cmake (-DBUILD_TESTING=ON, -DGRPAUDIT_SANITIZE=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}"
