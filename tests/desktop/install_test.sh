#!/usr/bin/env bash
# Installs the build into a temporary prefix, as `cmake --install` and the
# Debian package do, and checks what a desktop needs: both programs, the help
# document where the help viewer looks for it (../share/cellwright/ from the
# program), the icons, and a .desktop file and metainfo that pass the
# freedesktop.org validators.
# Usage: install_test.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
id=$2

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
for file in \
    bin/cellwright bin/cellwright-convert \
    share/cellwright/Cellwright.html \
    "share/applications/$id.desktop" \
    "share/metainfo/$id.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$id.svg" \
    "share/icons/hicolor/16x16/apps/$id.png" \
    "share/icons/hicolor/32x32/apps/$id.png" \
    "share/icons/hicolor/48x48/apps/$id.png" \
    "share/icons/hicolor/256x256/apps/$id.png"; do
    if [[ ! -f "$prefix/$file" ]]; then
        echo "FAIL: not installed: $file"
        status=1
    fi
done

# Each PNG must have the size of the folder it is installed in.
for size in 16 32 48 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [[ -f "$png" ]] || continue
    actual=$(identify -format '%wx%h' "$png")
    if [[ "$actual" != "${size}x${size}" ]]; then
        echo "FAIL: $png is $actual"
        status=1
    fi
done

desktop-file-validate "$prefix/share/applications/$id.desktop" || status=1
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || status=1

# The installed entry starts the installed program with the installed icon.
grep -qx "Exec=cellwright" "$prefix/share/applications/$id.desktop" || { echo "FAIL: Exec"; status=1; }
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || { echo "FAIL: Icon"; status=1; }

[[ $status -eq 0 ]] && echo "PASS: installed tree"
exit $status
