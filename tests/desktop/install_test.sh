#!/usr/bin/env bash
# Installs the build into a temporary prefix, as `cmake --install` and the
# Debian package do, and checks what a desktop needs: both programs, the help
# document where the help viewer looks for it (../share/cellwright/ from the
# program), the icons, and a .desktop file and metainfo that pass the
# freedesktop.org validators; the manual pages, which must render without a
# warning, the converter's bash completion, and the copyright and changelog
# files Debian asks for.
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
    "share/icons/hicolor/256x256/apps/$id.png" \
    share/man/man1/cellwright.1.gz share/man/man1/cellwright-convert.1.gz \
    share/bash-completion/completions/cellwright-convert \
    share/doc/cellwright/copyright share/doc/cellwright/changelog.gz; do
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

# The manual pages as lintian reads them: any warning of man or groff fails.
for page in cellwright cellwright-convert; do
    file="$prefix/share/man/man1/$page.1.gz"
    [[ -f "$file" ]] || continue
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
    [[ -z "$warnings" ]] || { echo "FAIL: $page.1: $warnings"; status=1; }
    # Every section a user looks for.
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
        zcat "$file" | grep -qE "^\.SH \"?$section\"?\$" || { echo "FAIL: $page.1 has no $section"; status=1; }
    done
done
# The converter's page tells of each option its --help lists.
if [[ -f "$prefix/share/man/man1/cellwright-convert.1.gz" ]]; then
    page=$(MANWIDTH=200 man -l "$prefix/share/man/man1/cellwright-convert.1.gz" 2>/dev/null)
    for option in $("$prefix/bin/cellwright-convert" --help | grep -oE -- '--[a-z]+' | sort -u); do
        grep -qF -- "$option" <<< "$page" || { echo "FAIL: cellwright-convert.1 lacks $option"; status=1; }
    done
fi

[[ $status -eq 0 ]] && echo "PASS: installed tree"
exit $status
