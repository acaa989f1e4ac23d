#!/bin/sh
# The converter built for Windows, run under wine, gives byte for byte the
# lines, the messages and the exit code of the Linux one, for each input
# file with each choice of delimiter and line end, reading the file by its
# name and from standard input, and for inputs it cannot read.
#
#     same-lines-as-linux.sh WINE-RUNNER WINDOWS-EXE LINUX-EXE INPUT...
set -eu
runner=$1
windows=$2
linux=$3
shift 3

if [ ! -x "$linux" ]; then
    echo "No Linux converter at $linux: build the default preset first" \
         "(cmake --preset default && cmake --build --preset default)," \
         "or point CELLWRIGHT_LINUX_CONVERTER at one."
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
runs=0

# run NAME PROGRAM... : standard output, standard error and exit code into
# $work/NAME.{out,err,code}. Standard input is the input file, and the
# program runs in its folder, so that a file is named as a user names it.
run() {
    name=$1
    shift
    code=0
    (cd "$(dirname "$input")" && "$@") <"$input" >"$work/$name.out" 2>"$work/$name.err" ||
        code=$?
    echo "$code" >"$work/$name.code"
    # Standard error is for people; Windows ends its lines with CR LF.
    tr -d '\r' <"$work/$name.err" >"$work/$name.err.lf"
}

compare() {
    what=$1
    runs=$((runs + 1))
    for part in out err.lf code; do
        if ! cmp -s "$work/linux.$part" "$work/windows.$part"; then
            echo "FAILED: $what: the $part differs" \
                 "(exit codes: Linux $(cat "$work/linux.code"), Windows $(cat "$work/windows.code"))"
            echo "--- Linux:";   od -c "$work/linux.$part" | head -20
            echo "--- Windows:"; od -c "$work/windows.$part" | head -20
            failures=$((failures + 1))
            return
        fi
    done
}

# both DESCRIPTION OPTION... : the two converters on $input, by its name and
# from standard input.
both() {
    description="$(basename "$input") [$1]"
    shift
    run linux "$linux" "$@" "$(basename "$input")"
    run windows "$runner" "$windows" "$@" "$(basename "$input")"
    compare "$description by name"
    run linux "$linux" "$@"
    run windows "$runner" "$windows" "$@"
    compare "$description from standard input"
}

for input in "$@"; do
    both "default"
    both "tab" -t
    both "blanks around a pipe" -d " | "
    both "empty delimiter" -d ""
    both "CR LF" --crlf -d ","
done

# Inputs that cannot be had (a folder, a sparse file larger than any memory),
# command-line mistakes and the empty delimiter after "=": the same messages
# and exit codes too.
input=$work/page.html
cp "$1" "$input"
mkdir "$work/folder"
truncate -s 1T "$work/huge.html"
both "a folder" folder
both "a file too large to hold" huge.html
both "an unknown option" --bogus
both "the empty delimiter after =" --delimiter=

echo "$runs comparisons, $failures failed"
[ "$failures" -eq 0 ]
