#!/bin/sh
# Makes the Windows installer from the deploy folder:
#
#     make-msi.sh DEPLOY-DIR VERSION HOME-PAGE OUTPUT.msi
#
# Everything in DEPLOY-DIR is installed into Program Files\Cellwright. The
# WiX source, resources/windows/cellwright.wxs, names only the window program
# (which carries the Start menu shortcut); wixl-heat lists the other files
# here, so that a DLL the deploy step adds needs no edit. Nothing is done when
# OUTPUT was made from the same files with the same arguments.
set -eu

if [ $# -ne 4 ]; then
    echo "usage: make-msi.sh DEPLOY-DIR VERSION HOME-PAGE OUTPUT.msi" >&2
    exit 64
fi
deploy=$(realpath "$1")
version=$2
home_page=$3
output=$(realpath -m "$4")
resources=$(realpath "$(dirname "$0")/../resources/windows")
wxs=$resources/cellwright.wxs
icon=$resources/cellwright.ico

if [ ! -f "$deploy/cellwright.exe" ]; then
    echo "make-msi: no cellwright.exe in $deploy: build the deploy target first" >&2
    exit 1
fi
case $version in
*[!0-9.]* | .* | *. | *..* | "")
    echo "make-msi: $version is not a version of numbers and dots" >&2
    exit 1
    ;;
esac

# What the installer is made of: the arguments, its sources and every
# deployed file's name and contents (not their times: a deploy step may copy
# the same files anew).
inputs=$(
    printf '%s\n' "$version" "$home_page"
    cksum "$wxs" "$icon" "$0"
    cd "$deploy" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 cksum
)
if [ -f "$output" ] && [ -f "$output.inputs" ] &&
    [ "$inputs" = "$(cat "$output.inputs")" ]; then
    echo "make-msi: $(basename "$output") is up to date"
    exit 0
fi

# wixl looks for the files relative to the folder it runs in, so it runs in a
# folder that reaches the deploy folder and the icon by short names.
mkdir -p "$(dirname "$output")"
work=$(mktemp -d "$output.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
ln -s "$deploy" "$work/deploy"
cp "$icon" "$work/cellwright.ico"
cd "$work"

# wixl-heat writes the names into the XML as they come.
find deploy/ -type f | LC_ALL=C sort | grep -vx 'deploy/cellwright.exe' |
    sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' |
    wixl-heat --prefix deploy/ --directory-ref INSTALLDIR --component-group DeployedFiles \
              --var var.DeployDir --win64 >deployed-files.wxs

# Windows Installer compares the first three fields of a version; the
# upgrade table needs the one that follows this version (see the .wxs).
next_version=$(echo "$version" | awk -F. '{ printf "%d.%d.%d", $1, $2, $3 + 1 }')

# wixl warns and goes on when it meets what it does not know (an attribute,
# a kind of shortcut): the installer would then lack it, so that is an error.
status=0
wixl --arch x64 \
     --define Version="$version" \
     --define UpgradeBelow="$next_version" \
     --define HomePage="$home_page" \
     --define DeployDir=deploy \
     --define IconFile=cellwright.ico \
     --define Win64=yes \
     --output installer.msi "$wxs" deployed-files.wxs 2>wixl.err || status=$?
if [ "$status" -ne 0 ] || [ -s wixl.err ]; then
    cat wixl.err >&2
    echo "make-msi: wixl failed or did not understand all of $wxs" >&2
    exit 1
fi
mv installer.msi "$output"
printf '%s\n' "$inputs" >"$output.inputs"
echo "make-msi: made $output"
