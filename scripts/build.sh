#!/usr/bin/env bash
# Configures and builds everything into build/. It configures again, from a fresh cache, when the
# options given differ from the ones the build folder was configured with. The build is optimised
# with debug information for backtraces only (function names and lines, TARVIK_DEBUG_INFO=lines):
# what the crash report needs; -DTARVIK_DEBUG_INFO=full adds types and local variables.
# The compiler is Clang: with its precompiled headers, which it reads only as far as a source
# needs, a source compiles in a third to a half of GCC's time on this code.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# A cache hit hashes the small checksum written beside each precompiled header instead of the
# header itself (hundreds of megabytes).
export CCACHE_PCH_EXTSUM=${CCACHE_PCH_EXTSUM:-true}
COMPILERS=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
OPTIONS="-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${COMPILERS[*]} $*"
if [ ! -f "$BUILD_DIR/build.ninja" ] || [ "$(cat "$BUILD_DIR/.build-options" 2>/dev/null)" != "$OPTIONS" ]; then
  rm -f "$BUILD_DIR/CMakeCache.txt" "$BUILD_DIR/.build-options"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${COMPILERS[@]}" "$@" >/dev/null
  printf '%s' "$OPTIONS" > "$BUILD_DIR/.build-options"
fi
cmake --build "$BUILD_DIR" -- -j"${JOBS:-$(nproc)}"
