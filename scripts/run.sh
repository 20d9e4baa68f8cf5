#!/usr/bin/env bash
# Installs what is missing, builds Veltrop and runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)"

echo "The Veltrop window is not built yet: only its libraries and tests exist so far."
