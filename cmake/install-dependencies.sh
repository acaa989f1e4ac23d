#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Cellwright
# need, when any of them is missing. Safe to run again: it does nothing when
# everything is there.
set -euo pipefail

packages=(
    cmake g++ make pkgconf
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation2
    xvfb xauth xdotool xclip imagemagick x11-utils openbox
    libcli11-dev
    python3 python3-lxml
    libgumbo-dev
    desktop-file-utils appstream
    dpkg-dev file
    help2man lintian parallel
)
# --windows: also the MinGW-w64 cross compilers, GoogleTest's sources and
# wine, for the Windows build and its tests (test.sh runs them when present),
# and wixl, which makes the Windows installer.
windows_packages=(
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    googletest
    wine wine64
    wixl
)
# --fuzz: clang with its fuzzer and sanitizer libraries, for the fuzzers
# (-DCELLWRIGHT_BUILD_FUZZER=ON; the normal build and tests need neither).
fuzz_packages=(clang libclang-rt-14-dev)
for argument in "$@"; do
    if [[ "$argument" == --windows ]]; then
        packages+=("${windows_packages[@]}")
    elif [[ "$argument" == --fuzz ]]; then
        packages+=("${fuzz_packages[@]}")
    else
        packages+=("$argument")
    fi
done

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
