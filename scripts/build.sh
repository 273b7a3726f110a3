#!/usr/bin/env bash
# Configures and builds everything into build/. It configures again, from a fresh cache, when the
# options given differ from the ones the build folder was configured with. The build is optimised
# with debug information for backtraces only (function names and lines, TARVIK_DEBUG_INFO=lines):
# what the crash report needs; -DTARVIK_DEBUG_INFO=full adds types and local variables.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# A cache hit hashes the small checksum written beside each precompiled header instead of the
# header itself (hundreds of megabytes).
export CCACHE_PCH_EXTSUM=${CCACHE_PCH_EXTSUM:-true}
OPTIONS="-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $*"
if [ ! -f "$BUILD_DIR/build.ninja" ] || [ "$(cat "$BUILD_DIR/.build-options" 2>/dev/null)" != "$OPTIONS" ]; then
  rm -f "$BUILD_DIR/CMakeCache.txt" "$BUILD_DIR/.build-options"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  printf '%s' "$OPTIONS" > "$BUILD_DIR/.build-options"
fi
cmake --build "$BUILD_DIR" -- -j"${JOBS:-$(nproc)}"
