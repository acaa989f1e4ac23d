#!/usr/bin/env bash
# Builds Cellwright and runs the whole test suite: first the normal build,
# then the same tests under the address and undefined-behaviour sanitizers.
# Installs what it needs on Debian 12 (as root or through sudo).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

./cmake/install-dependencies.sh

jobs=$(nproc)
for preset in default asan; do
    echo "=== ${preset} build ==="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done
