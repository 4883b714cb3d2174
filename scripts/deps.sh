#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when some are
# missing: the one list below, plus any packages named as arguments (the benchmark's tools).
set -euo pipefail

PACKAGES=(
  cmake
  make
  g++
  pkg-config
  libgtest-dev
  libgmock-dev
  libvterm-dev
  zlib1g-dev
  console-setup-linux
  console-data
  psf-unifont
  groff-base
  clang
  libclang-rt-14-dev
  "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing packages: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
else
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" 2>/dev/null ||
  { "${SUDO[@]}" apt-get update -qq && "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; }
