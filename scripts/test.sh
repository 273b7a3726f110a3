#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. BENCH=1 also builds the benchmarks
# (never runs them). JOBS limits the parallel compile jobs (default: every core); the tests run
# two per job, since many of them spend much of their time waiting on their databases, sockets and
# child processes (TEST_JOBS sets their number instead).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cd "${BUILD_DIR:-build}"
if [ "${BENCH:-0}" = 1 ]; then
  cmake --build . --target bench -- -j"${JOBS:-$(nproc)}"
fi
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j"${TEST_JOBS:-$((2 * ${JOBS:-$(nproc)}))}" --timeout 600
