#!/usr/bin/env bash
# Builds Cellwright and starts it. Installs what it needs on Debian 12 (as
# root or through sudo) the first time.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

./cmake/install-dependencies.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
exec build/default/app/cellwright
