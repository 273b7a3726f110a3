#!/usr/bin/env bash
# Installs, with apt-get, every Debian 12 package the project needs to build, run and test.
# Idempotent: does nothing (quietly) when everything is already present.
set -euo pipefail

PACKAGES=(
  build-essential clang lld cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase libqt6sql6-psql qt6-svg-dev qt6-translations-l10n
  firebird3.0-server firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  postgresql postgresql-client libpq-dev openssl
  libpoco-dev libzip-dev libzint-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-liberation2 fonts-dejavu-core poppler-utils zbar-tools
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
