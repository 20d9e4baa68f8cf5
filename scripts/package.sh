#!/usr/bin/env bash
# Builds the Debian packages veltrop and veltrop-tools: installs what is
# missing, configures a Release build of the programs only (no tests or
# benchmarks) for /usr with Debian's build flags, builds it and runs CPack.
# The packages land in BUILD_DIR/packages; their paths are printed last, one
# a line.
#
# usage: scripts/package.sh [BUILD_DIR]   (default build-package)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-package}")

"$root/scripts/install-deps.sh"

# The flags Debian builds its own packages with, with all hardening on;
# file names in them are relative to the source folder.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CXXFLAGS=${CXXFLAGS:-$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)}
export LDFLAGS=${LDFLAGS:-$(dpkg-buildflags --get LDFLAGS)}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVELTROP_TESTS=OFF -DVELTROP_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

rm -rf "$build/packages"
(cd "$build" && cpack -G DEB -B "$build/packages" >/dev/null)
ls "$build"/packages/*.deb
