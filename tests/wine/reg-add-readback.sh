#!/bin/sh
# Values stored with wine's own reg.exe, as a user or an installer would,
# are what the program loads from the registry: from the user's key when
# there is one, otherwise from the machine's.
#
#     reg-add-readback.sh WINE-RUNNER LOADSETTINGS.EXE
set -eu
runner=$1
probe=$2

# reg.exe takes its arguments as UTF-8 from here, and the program reads them
# through the narrow calls in its UTF-8 code page.
export LC_ALL=C.UTF-8
machine_key='HKLM\SOFTWARE\Vardholm\Cellwright'
user_key='HKCU\SOFTWARE\Vardholm\Cellwright'
tab=$(printf '\t')
failures=0

wine_run() {
    "$runner" "$@" | tr -d '\r'
}

remove_keys() {
    wine_run reg delete "$machine_key" /f >/dev/null 2>&1 || true
    wine_run reg delete "$user_key" /f >/dev/null 2>&1 || true
}

# expect DESCRIPTION EXPECTED-OUTPUT [VALUE TYPE DATA | --user]...
# The values go to the machine's key, those after --user to the user's.
expect() {
    description=$1
    expected=$2
    shift 2
    remove_keys
    key=$machine_key
    while [ $# -ge 1 ]; do
        if [ "$1" = --user ]; then
            key=$user_key
            shift
            continue
        fi
        wine_run reg add "$key" /v "$1" /t "$2" /d "$3" /f >/dev/null
        shift 3
    done
    actual=$(wine_run "$probe")
    if [ "$actual" = "$expected" ]; then
        echo "ok: $description"
    else
        echo "FAILED: $description: expected '$expected', got '$actual'"
        failures=$((failures + 1))
    fi
}

expect "no key" \
    "delimiter=3b disCopyConf=0"
expect "a delimiter of several characters with blanks" \
    "delimiter=207c20 disCopyConf=0" Delimiter REG_SZ " | "
expect "a tab" \
    "delimiter=09 disCopyConf=0" Delimiter REG_SZ "$tab"
expect "an empty delimiter" \
    "delimiter= disCopyConf=0" Delimiter REG_SZ ""
expect "a character outside ASCII arrives as UTF-8" \
    "delimiter=e28692 disCopyConf=0" Delimiter REG_SZ "→"
expect "REG_EXPAND_SZ is read literally" \
    "delimiter=255041544825 disCopyConf=0" Delimiter REG_EXPAND_SZ "%PATH%"
expect "DisCopyConf 7 is true" \
    "delimiter=3b disCopyConf=1" DisCopyConf REG_DWORD 7
expect "a REG_DWORD delimiter" \
    "error=Invalid data type for 'Delimiter'" Delimiter REG_DWORD 1 DisCopyConf REG_DWORD 1
expect "a long REG_SZ DisCopyConf" \
    "error=Failed to get data for 'DisCopyConf'" Delimiter REG_SZ ";" DisCopyConf REG_SZ "yes please"
expect "the user's key wins over the machine's" \
    "delimiter=09 disCopyConf=0" Delimiter REG_SZ "|" DisCopyConf REG_DWORD 1 \
    --user Delimiter REG_SZ "$tab"
expect "the user's key alone" \
    "delimiter=2c20 disCopyConf=1" --user Delimiter REG_SZ ", " DisCopyConf REG_DWORD 1

remove_keys
if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
