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
    clang-format
    libgumbo-dev
    desktop-file-utils appstream
    dpkg-dev file
    help2man lintian parallel
    at-spi2-core python3-pyatspi dbus-x11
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
# --arm64: also Debian's cross compiler for 64-bit ARM, qemu's user mode to
# run its programs and GoogleTest's sources, for the 64-bit ARM build of the
# engine, the settings and the converter and their tests (test.sh runs them
# when present).
arm64_packages=(
    g++-aarch64-linux-gnu qemu-user
    googletest
)
# --arm64-qt: Debian's multiarch arm64 Qt as well (its moc, uic and rcc are
# the build machine's), for the window program's arm64 build and its tests
# (preset linux-arm64-gui, run by hand). Adds the arm64 architecture to dpkg.
arm64_qt_packages=(qt6-base-dev:arm64)
foreign_architecture=""
for argument in "$@"; do
    if [[ "$argument" == --windows ]]; then
        packages+=("${windows_packages[@]}")
    elif [[ "$argument" == --fuzz ]]; then
        packages+=("${fuzz_packages[@]}")
    elif [[ "$argument" == --arm64 ]]; then
        packages+=("${arm64_packages[@]}")
    elif [[ "$argument" == --arm64-qt ]]; then
        packages+=("${arm64_packages[@]}" "${arm64_qt_packages[@]}")
        foreign_architecture=arm64
    else
        packages+=("$argument")
    fi
done

# A name without an architecture means the build machine's own; a package
# installed for two architectures is listed once for each.
native=$(dpkg --print-architecture)
is_installed() {
    local name status
    while read -r name status; do
        [[ ("$name" == "$1" || "$name" == "$1:$native") && "$status" == "install ok installed" ]] &&
            return 0
    done < <(dpkg-query -W -f='${binary:Package} ${Status}\n' "$1" 2>/dev/null || true)
    return 1
}
missing=()
for package in "${packages[@]}"; do
    is_installed "$package" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if [[ -n "$foreign_architecture" ]] &&
    ! dpkg --print-foreign-architectures | grep -qx "$foreign_architecture"; then
    $sudo dpkg --add-architecture "$foreign_architecture"
fi
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
