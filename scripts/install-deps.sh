#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Veltrop
# need, skipping those already present. Runs apt-get as root, through sudo
# otherwise.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libboost-all-dev libssl-dev openssl libutfcpp-dev
  libwxgtk3.2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  socat iproute2 util-linux
  systemd
  xvfb xauth xdotool imagemagick libx11-dev
  dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
  dpkg-dev lintian desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
