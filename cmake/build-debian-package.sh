#!/usr/bin/env bash
# Builds the Debian package as the README shows: a release build without the
# tests and benchmarks in build/pkg, packed by CPack into
# build/pkg/cellwright_<version>_<arch>.deb.
# --lint: then checks it with lintian, which must report no error and no
# warning (test.sh does this, so that the package stays as Debian expects).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

lint=false
for argument in "$@"; do
    case $argument in
        --lint) lint=true ;;
        *) echo "usage: $0 [--lint]" >&2; exit 64 ;;
    esac
done

build=build/pkg
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCELLWRIGHT_BUILD_TESTS=OFF \
      -DCELLWRIGHT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/cellwright_*.deb
(cd "$build" && cpack -G DEB)
package=$(ls "$build"/cellwright_*.deb)

if $lint; then
    # --fail-on: a warning fails the run as an error does.
    lintian --fail-on error,warning --display-info "$package"
    echo "lintian: $package has no error and no warning"
fi
