#!/usr/bin/env bash
# Builds Cellwright and runs the whole test suite: first the normal build,
# then the engine's tests with its portable byte scanners,
# then the Windows builds under wine (when their toolchain, and for the window
# program Qt for Windows, are there), then the 64-bit ARM build under qemu
# (when its cross toolchain is there), then
# the same tests under the address and undefined-behaviour sanitizers.
# Installs what it needs on Debian 12 (as root or through sudo).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

./cmake/install-dependencies.sh

jobs=$(nproc)
run_preset() {
    echo "=== $1 build ==="
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$jobs"
    ctest --preset "$1" -j "$jobs"
}

run_preset default

# The engine's tests again with the plain byte scanners that targets without
# SSE2 run (CELLWRIGHT_PORTABLE_SCANNERS): only the engine and its tests are
# built.
run_preset portable

# The Debian package, as the README builds it, must pass lintian clean.
echo "=== Debian package ==="
./cmake/build-debian-package.sh --lint

# The Windows build, when its toolchain is here (cmake/install-dependencies.sh
# --windows): its tests run under wine, and its converter is compared with
# the default build's. The 32-bit build is only compiled and linked.
have_windows_toolchain() {
    local tool
    for tool in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix wine; do
        command -v "$tool" >/dev/null || return 1
    done
    [[ -f /usr/src/googletest/CMakeLists.txt ]]
}
if have_windows_toolchain; then
    run_preset windows
    WINEPREFIX="$PWD/build/windows/wineprefix" wineserver --kill || true
    # The window program for Windows, when Qt for Windows has been built
    # (cmake/build-qt-windows.sh, about half an hour once; CI builds it).
    if [[ -e "$(./cmake/build-qt-windows.sh --print)/.cellwright-qt-complete" ]]; then
        run_preset windows-gui
        WINEPREFIX="$PWD/build/windows-gui/wineprefix" wineserver --kill || true
    else
        echo "=== windows-gui build skipped: run cmake/build-qt-windows.sh to have it ==="
    fi
    echo "=== windows-i686 build (compiled and linked only) ==="
    cmake --preset windows-i686 >/dev/null
    cmake --build --preset windows-i686 -j "$jobs"
else
    echo "=== windows build skipped: run cmake/install-dependencies.sh --windows to have it ==="
fi

# The 64-bit ARM build, when its cross compiler is here
# (cmake/install-dependencies.sh --arm64): the engine's portable code, which
# no x86 build runs, with the engine, settings and converter tests under
# qemu-aarch64. The window program's arm64 build (preset linux-arm64-gui,
# with --arm64-qt) is run by hand: it would add about ten minutes here.
have_arm64_toolchain() {
    command -v aarch64-linux-gnu-g++ >/dev/null || return 1
    command -v qemu-aarch64 >/dev/null || command -v qemu-aarch64-static >/dev/null || return 1
    [[ -f /usr/src/googletest/CMakeLists.txt ]]
}
if have_arm64_toolchain; then
    run_preset linux-arm64
else
    echo "=== linux-arm64 build skipped: run cmake/install-dependencies.sh --arm64 to have it ==="
fi

run_preset asan
