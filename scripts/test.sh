#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (benchmarks are built, not run).
# JOBS limits the parallel compile and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cd "${BUILD_DIR:-build}"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 600
