#!/usr/bin/env bash
# The converter's bash completion as bash calls it: the options it offers are
# the ones the converter's --help lists, nothing is offered for a delimiter,
# and file names come after the options and after "--".
# Usage: completion_test.sh COMPLETION_FILE CONVERTER
set -u
# shellcheck source=/dev/null
source "$1"
convert=$2
# shellcheck source=../support/checks.bash
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.bash"

# Completes the last of the given words, the command line being those words.
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    _cellwright_convert
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
}

check "the completion is registered for the converter" \
    "complete -o filenames -F _cellwright_convert cellwright-convert" \
    "$(complete -p cellwright-convert)"

help_options=$("$convert" --help | grep -oE '(^|[ ,])--?[a-z]+' | tr -d ' ,' | LC_ALL=C sort -u | paste -sd ' ')
offered=$(complete_words cellwright-convert - | tr ' ' '\n' | grep -vx -- -- | paste -sd ' ')
check "every option of --help and no other" "$help_options" "$offered"

cd "$work" || exit 1
mkdir folder
touch -- page.html 'page two.html' -dash.html
# words on the command line (the last is completed) | expected offers
while IFS='|' read -r words expected; do
    read -r -a line <<< "$words"
    [[ $words == *' ' ]] && line+=("") # a trailing blank: completing an empty word
    check "complete '$words'" "$expected" "$(complete_words "${line[@]}")"
done <<'CASES'
cellwright-convert --c|--clean --crlf
cellwright-convert --q|--quote
cellwright-convert --de|--delimiter
cellwright-convert -d |
cellwright-convert --delimiter |
cellwright-convert --delimiter =|
cellwright-convert -t pa|page two.html page.html
cellwright-convert -t fo|folder
cellwright-convert -- -|-dash.html
cellwright-convert -- page.html -|-dash.html
CASES

finish_checks
