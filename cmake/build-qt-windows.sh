#!/usr/bin/env bash
# Builds Qt 6 for 64-bit Windows (MinGW-w64) from Debian's own qt6-base
# source package and installs it into a cache folder outside the checkout,
# so that the window program can be cross-compiled here. Debian ships no Qt
# for Windows; the source package is the same version as the host tools in
# qt6-base-dev-tools, which the cross build needs (moc, uic, rcc).
#
#     cmake/build-qt-windows.sh            # builds it once; prints its folder
#     cmake/build-qt-windows.sh --print    # prints the folder, builds nothing
#
# The folder is $CELLWRIGHT_QT_WINDOWS, by default
# ${XDG_CACHE_HOME:-~/.cache}/cellwright/qt-<version>-mingw64. When it holds a
# finished build the script does nothing. A build takes about half an hour
# at two jobs and about 90 MB installed; the sources are fetched (46 MB)
# into the same cache. Installs what it needs on Debian 12 (as root or
# through sudo).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)
upstream_version=${host_version%%+*}
upstream_version=${upstream_version#*:}
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/cellwright
prefix=${CELLWRIGHT_QT_WINDOWS:-$cache_root/qt-${upstream_version:-6}-mingw64}
stamp="$prefix/.cellwright-qt-complete"

if [[ "${1:-}" == --print ]]; then
    echo "$prefix"
    exit 0
fi
if [[ -e "$stamp" ]]; then
    echo "$prefix"
    exit 0
fi

"$here/install-dependencies.sh" --windows ninja-build dpkg-dev
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
upstream_version=${host_version%%+*}
upstream_version=${upstream_version#*:}
prefix=${CELLWRIGHT_QT_WINDOWS:-$cache_root/qt-${upstream_version}-mingw64}
stamp="$prefix/.cellwright-qt-complete"

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"

work="$cache_root/qt-${upstream_version}-build"
mkdir -p "$work"
cd "$work"

# The system's package lists are for binary packages; the source package
# comes from the same places, named by a copy of the system's own entry.
source_list=/etc/apt/sources.list.d/cellwright-deb-src.sources
if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            $sudo tee "$source_list" >/dev/null
    elif [[ -f /etc/apt/sources.list ]]; then
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
            $sudo tee /etc/apt/sources.list.d/cellwright-deb-src.list >/dev/null
    fi
    $sudo apt-get update -qq
fi

source_dir=$(find "$work" -maxdepth 1 -type d -name "qt6-base-${upstream_version}*" | head -n 1)
if [[ -z "$source_dir" ]]; then
    # The exact version of the host tools, else the suite's own.
    apt-get source --download-only "qt6-base=${host_version}" ||
        apt-get source --download-only qt6-base
    dsc=$(ls -1 qt6-base_*.dsc | head -n 1)
    dpkg-source --no-check -x "$dsc"
    source_dir=$(find "$work" -maxdepth 1 -type d -name "qt6-base-*" | head -n 1)
fi

# Debian's source leaves out the Wacom tablet header (tablet events off);
# the Windows platform plugin of this Qt does not compile without OpenGL
# (kept on, loaded dynamically: nothing to install).
toolchain="$work/toolchain.cmake"
cat >"$toolchain" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
EOF

# With ccache installed, a build that was cut short (a session or a CI run
# that ended) is taken up again from the cache instead of from nothing.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

build_dir="$work/build"
rm -rf "$build_dir"
mkdir -p "$build_dir"
cmake -S "$source_dir" -B "$build_dir" -G Ninja "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_doubleconversion=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF \
    -DFEATURE_icu=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_opengl=ON -DINPUT_opengl=desktop
cmake --build "$build_dir" --parallel "$(nproc)"
rm -rf "$prefix"
cmake --install "$build_dir"
# The licence texts that the deployed program carries beside Qt's DLLs.
mkdir -p "$prefix/licenses"
cp "$source_dir"/LICENSES/*.txt "$prefix/licenses/" 2>/dev/null || true
[[ -f "$source_dir/debian/copyright" ]] && cp "$source_dir/debian/copyright" "$prefix/licenses/debian-copyright"
touch "$stamp"
rm -rf "$build_dir"
echo "$prefix"
