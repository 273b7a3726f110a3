#!/usr/bin/env bash
# Measures a clean build and the whole test run the way the build-time check counts them: 2 jobs,
# no compiler cache, a fresh build folder (MEASURE_DIR, default build-measure). Prints the load
# average, the build's wall time and CPU seconds (user+sys), the heaviest compile and link by
# peak memory, and the test run's wall time and test count. Other work on the machine stretches
# the wall times; the CPU seconds much less. Needs /usr/bin/time (Debian package "time").
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time: apt-get install time" >&2; exit 1; }
dir=${MEASURE_DIR:-build-measure}
rm -rf "$dir"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
log=$dir/steps.log
# Every compile and link goes through this launcher (in place of ccache), which appends its wall,
# user and system seconds, peak memory (KB) and output file to the log.
launcher=$dir/time-step.sh
cat > "$launcher" <<LAUNCHER
#!/bin/sh
out=; prev=
for a in "\$@"; do [ "\$prev" = -o ] && out=\$a; prev=\$a; done
exec /usr/bin/time -a -o "$log" -f "%e %U %S %M \$out" "\$@"
LAUNCHER
chmod +x "$launcher"

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
export CCACHE_DISABLE=1 JOBS=${JOBS:-2} BUILD_DIR=$dir
/usr/bin/time -f "%e %U %S" -o "$dir/build.time" \
  bash scripts/build.sh -DCCACHE_PROGRAM="$launcher" -DCMAKE_CXX_LINKER_LAUNCHER="$launcher" > "$dir/build.out"
read -r wall user sys < "$dir/build.time"
echo "build: ${wall} s wall, $(awk "BEGIN {print $user + $sys}") CPU s (${user} user + ${sys} system), $JOBS jobs"
echo "build steps (compiles and links) by peak memory:"
# awk stops reading, not head: under pipefail a closed pipe would end the script here.
sort -k4,4nr "$log" | awk 'NR <= 3 {printf "  %.0f MB  %.1f CPU s  %s\n", $4 / 1024, $2 + $3, $5}'
echo "load average after the build: $(cut -d' ' -f1-3 /proc/loadavg)"

cd "$dir"
tests=$(ctest -N | sed -n 's/^Total Tests: //p')
export QT_QPA_PLATFORM=offscreen
# As many tests at a time as scripts/test.sh runs.
test_jobs=${TEST_JOBS:-$JOBS}
/usr/bin/time -f "%e" -o tests.time ctest -j"$test_jobs" --timeout 600 > tests.out 2>&1 || echo "tests FAILED: see $dir/tests.out"
echo "tests: $tests, $(cat tests.time) s wall with $test_jobs at a time; $(grep 'tests passed' tests.out || true)"
