#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program on its embedded database.
# The user's data (config.ini, profile.ini, dados/klv.fdb) live in a data folder of the user's,
# never in the build folder: TARVIK_HOME when set, else the XDG data folder (klv27r under
# XDG_DATA_HOME, by default ~/.local/share/klv27r), made here on first start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export TARVIK_HOME="${TARVIK_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/klv27r}"
mkdir -p "$TARVIK_HOME"
exec "${BUILD_DIR:-build}/app/main/KLV27R" "$@"
