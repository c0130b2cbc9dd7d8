#!/usr/bin/env bash
# Configures and builds grpaudit and its tests in build/ (or $BUILD_DIR), with
# $JOBS compilers at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}"
