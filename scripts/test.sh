#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. BENCH=1 also builds the benchmarks
# (never runs them). JOBS limits the parallel compile and test jobs (default: every core);
# TEST_JOBS sets the tests' number apart. Two tests per core finished sooner, but tests that wait
# for a screen or a log record within a time limit then failed now and then.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cd "${BUILD_DIR:-build}"
if [ "${BENCH:-0}" = 1 ]; then
  cmake --build . --target bench -- -j"${JOBS:-$(nproc)}"
fi
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j"${TEST_JOBS:-${JOBS:-$(nproc)}}" --timeout 600
