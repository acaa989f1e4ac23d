#!/bin/sh
# The Windows installer, run by wine's msiexec as a user runs it, in a prefix
# of the test's own that is made afresh at every run:
#
#     installer.sh install-remove WORK-DIR MSI VERSION DEPLOY-DIR HOME-PAGE
#     installer.sh upgrade        WORK-DIR MSI VERSION DEPLOY-DIR HOME-PAGE
#
# install-remove: the installation puts the deploy folder into Program
# Files\Cellwright, a shortcut into the Start menu and one entry into Apps &
# features; the installed converter converts, and the installed window
# program passes tests/wine/window-smoke.sh (a bash script, given the prefix
# and the program); installing again leaves one entry; uninstalling removes
# all of it and keeps the settings in the registry.
#
# upgrade: the same version built again, and then a later one, each replace
# what is installed; the earlier one then refuses to install over the later.
# The other installers are made here from DEPLOY-DIR by cmake/make-msi.sh.
#
# WORK-DIR holds the prefix (some 700 MB) and the installers made here; it is
# removed after a run that passed and kept for a look at one that failed. msiexec may end with 0 when something failed
# (and wine too), so each step counts by what it left behind.
#
# Exit status: 0 when every check passed, 1 when one failed, 77 when every
# check passed but the window program could not be tried because
# tests/wine/window-smoke.sh does not exist.
set -eu

if [ $# -ne 6 ]; then
    echo "usage: installer.sh install-remove|upgrade WORK-DIR MSI VERSION DEPLOY-DIR HOME-PAGE" >&2
    exit 64
fi
if [ ! -f "$3" ]; then
    echo "installer.sh: no installer at $3: build the msi target first" >&2
    exit 1
fi
scenario=$1
work=$2
msi=$(realpath "$3")
version=$4
deploy=$(realpath "$5")
home_page=$6
source_dir=$(realpath "$(dirname "$0")/../..")

export WINEDEBUG=-all
# No Mono or Gecko installers, and no menu entries on the desktop running
# the test.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

# The work folder is removed at the start of a run: only one that this
# script made (or that does not exist yet).
marker=.cellwright-installer-test
if [ -e "$work" ] && [ ! -e "$work/$marker" ]; then
    echo "installer.sh: $work exists and was not made by this test; not touching it" >&2
    exit 1
fi
rm -rf "$work"
mkdir -p "$work"
touch "$work/$marker"
export WINEPREFIX="$work/prefix"
trap 'wineserver -k 2>/dev/null || true' EXIT

echo "Making a wine prefix in $WINEPREFIX"
wineboot --init >/dev/null 2>&1
wineserver --wait
# One server for the whole test, kept until the end: a server that ends
# by itself between two steps saves the registry as it goes down, and a
# write that meets it then is lost (seen once, under load, as settings not
# kept).
keep_server() {
    wineserver -p
}
keep_server

install_dir="$WINEPREFIX/drive_c/Program Files/Cellwright"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
failures=0

# printf, as dash's echo would take the "\c" of "...\cellwright.exe" as an escape.
ok() { printf 'ok: %s\n' "$1"; }
failed() {
    printf 'FAILED: %s\n' "$1"
    failures=$((failures + 1))
}
# check DESCRIPTION COMMAND... : the command's success is the check's.
check() {
    description=$1
    shift
    if "$@"; then ok "$description"; else failed "$description"; fi
}

wine_quiet() { wine "$@" </dev/null 2>/dev/null | tr -d '\r'; }

# msiexec ACTION MSI: installs (/i) or removes (/x) without any window; its
# exit status is the installer's (wine hands on its low byte).
msiexec() {
    status=0
    wine msiexec "$1" "$(winepath -w "$2")" /qn </dev/null >/dev/null 2>&1 || status=$?
    return "$status"
}
refuses() { ! msiexec "$@"; }

# The keys of the Apps & features entries named Cellwright, one a line.
entries() {
    wine_quiet reg query "$uninstall_key" /s | awk -F '    ' '
        /^HKEY_/ { key = $0 }
        $2 == "DisplayName" && $3 == "REG_SZ" && $4 == "Cellwright" { print key }'
}

# value KEY NAME: the data of one registry value, nothing when it is missing.
value() {
    wine_quiet reg query "$1" /v "$2" | awk -v name="$2" '
        index($0, "    " name "    ") == 1 { sub(/^    [^ ]+    [A-Z_0-9]+    /, ""); print }'
}

# expect_entry VERSION: exactly one entry, of that version; its key in $entry.
expect_entry() {
    keys=$(entries)
    count=$(printf '%s' "$keys" | grep -c . || true)
    entry=$keys
    if [ "$count" -ne 1 ]; then
        failed "one Apps & features entry named Cellwright, found $count: $keys"
        return
    fi
    actual=$(value "$entry" DisplayVersion)
    if [ "$actual" = "$1" ]; then
        ok "one Apps & features entry, version $1 (${entry##*\\})"
    else
        failed "the entry's DisplayVersion: expected '$1', got '$actual'"
    fi
}

# Where a per-machine shortcut goes on Windows (ProgramData) and where wine
# puts it (its msi takes the user's Start menu for ProgramMenuFolder).
shortcuts() {
    for programs in "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" \
        "$WINEPREFIX"/drive_c/users/*/"AppData/Roaming/Microsoft/Windows/Start Menu/Programs"; do
        if [ -e "$programs/Cellwright.lnk" ]; then
            printf '%s\n' "$programs/Cellwright.lnk"
        fi
    done
}

expect_installed_files() {
    check "Program Files\\Cellwright holds exactly the deploy folder" \
        diff -r "$deploy" "$install_dir"
}

expect_nothing_installed() {
    left=$(find "$install_dir" 2>/dev/null || true)
    if [ -z "$left" ]; then
        ok "Program Files\\Cellwright is gone"
    else
        failed "left in Program Files: $left"
    fi
    check "no Cellwright shortcut in the Start menu" test -z "$(shortcuts)"
    check "no Apps & features entry named Cellwright" test -z "$(entries)"
}

# The shortcut is named Cellwright, points at the installed program, starts
# in its folder and shows the installed icon. Its strings are UTF-16 or ANSI:
# without the zero bytes both read as text.
expect_shortcut() {
    found=$(shortcuts)
    if [ "$(printf '%s' "$found" | grep -c .)" -ne 1 ]; then
        failed "one Cellwright.lnk in the Start menu's programs, found: $found"
        return
    fi
    text=$(tr -d '\000' <"$found")
    case $text in
    *'C:\Program Files\Cellwright\cellwright.exe'*'cellwright.ico'*)
        ok "the Start menu shortcut points at the program, with its icon (${found#"$WINEPREFIX"/})" ;;
    *)
        failed "the shortcut $found does not name C:\\Program Files\\Cellwright\\cellwright.exe and the icon" ;;
    esac
}

expect_entry_details() {
    check "the entry's publisher is Vardholm" test "$(value "$entry" Publisher)" = Vardholm
    check "the entry's home page is $home_page" test "$(value "$entry" URLInfoAbout)" = "$home_page"
    # Apps & features shows the icon that the installation keeps for the product.
    icon=$(wine_quiet reg query 'HKLM\Software\Classes\Installer\Products' /s | awk -F '    ' '
        /^HKEY_/ { key = $0 }
        $2 == "ProductName" && $4 == "Cellwright" { product = key }
        $2 == "ProductIcon" { icon[key] = $4 }
        END { print icon[product] }')
    if [ -n "$icon" ] && cmp -s "$(winepath -u "$icon")" "$source_dir/resources/windows/cellwright.ico"; then
        ok "the product's icon is the program's ($icon)"
    else
        failed "the product's icon '$icon' is not resources/windows/cellwright.ico"
    fi
}

# The installed converter, started by its Windows name, reads a page from
# standard input.
expect_converter_converts() {
    expected=$(printf 'a;b;\nc;d;;\n' | od -c)
    actual=$(printf '<table><tr><td>a</td><td>b</td></tr>\n<tr><td>c</td><td colspan=2>d</td></tr></table>' |
        wine 'C:\Program Files\Cellwright\cellwright-convert.exe' 2>&1 | od -c)
    if [ "$actual" = "$expected" ]; then
        ok "the installed cellwright-convert.exe converts a page"
    else
        failed "the installed cellwright-convert.exe wrote:"
        printf '%s\n' "$actual"
    fi
}

smoke_skipped=false
expect_window_program_runs() {
    smoke=$source_dir/tests/wine/window-smoke.sh
    if [ ! -f "$smoke" ]; then
        echo "SKIPPED: the installed cellwright.exe is not started: no tests/wine/window-smoke.sh"
        smoke_skipped=true
        return
    fi
    check "the installed cellwright.exe starts, converts, copies and exits with 0" \
        bash "$smoke" "$WINEPREFIX" "$install_dir/cellwright.exe"
}

# Settings that a user and an administrator saved.
settings_keys='HKCU\SOFTWARE\Vardholm\Cellwright HKLM\SOFTWARE\Vardholm\Cellwright'
save_settings() {
    for key in $settings_keys; do
        wine_quiet reg add "$key" /v Delimiter /t REG_SZ /d '|' /f >/dev/null
        wine_quiet reg add "$key" /v DisCopyConf /t REG_DWORD /d 1 /f >/dev/null
    done
}
expect_settings_kept() {
    for key in $settings_keys; do
        check "$key is kept" \
            test "$(value "$key" Delimiter) $(value "$key" DisCopyConf)" = "| 0x1"
    done
}

install_remove() {
    echo "Installing $(basename "$msi")"
    check "msiexec /i ends with 0" msiexec /i "$msi"
    expect_installed_files
    expect_shortcut
    expect_entry "$version"
    expect_entry_details
    expect_converter_converts
    expect_window_program_runs
    # The program's run ends its server; the test's own comes back.
    keep_server
    # After the program's run, which saves its own.
    save_settings

    echo "Installing it again"
    check "msiexec /i ends with 0" msiexec /i "$msi"
    expect_entry "$version"
    expect_installed_files

    echo "Uninstalling"
    check "msiexec /x ends with 0" msiexec /x "$msi"
    expect_nothing_installed
    expect_settings_kept
}

upgrade() {
    make_msi=$source_dir/cmake/make-msi.sh
    later=$(echo "$version" | awk -F. '{ printf "%d.%d", $1, $2 + 1 }')
    sh "$make_msi" "$deploy" "$version" "$home_page" "$work/rebuilt.msi" >/dev/null
    sh "$make_msi" "$deploy" "$later" "$home_page" "$work/later.msi" >/dev/null

    echo "Installing $(basename "$msi")"
    check "msiexec /i ends with 0" msiexec /i "$msi"
    expect_entry "$version"
    first=$entry

    echo "Installing the same version built again (another product code)"
    check "msiexec /i ends with 0" msiexec /i "$work/rebuilt.msi"
    expect_entry "$version"
    check "the rebuilt installation replaced the first one" test "$entry" != "$first"
    expect_installed_files
    expect_shortcut

    echo "Installing version $later"
    check "msiexec /i ends with 0" msiexec /i "$work/later.msi"
    expect_entry "$later"
    expect_installed_files
    expect_shortcut

    echo "Installing $(basename "$msi") over version $later"
    check "msiexec /i refuses" refuses /i "$msi"
    expect_entry "$later"

    echo "Uninstalling version $later"
    check "msiexec /x ends with 0" msiexec /x "$work/later.msi"
    expect_nothing_installed
}

case $scenario in
install-remove) install_remove ;;
upgrade) upgrade ;;
*)
    echo "installer.sh: unknown scenario $scenario" >&2
    exit 64
    ;;
esac

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; the prefix is kept in $WINEPREFIX"
    exit 1
fi
wineserver -k 2>/dev/null || true
rm -rf "$work"
if [ "$smoke_skipped" = true ]; then
    echo "Every check passed; the window program was not started"
    exit 77
fi
echo "Every check passed"
