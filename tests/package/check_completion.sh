#!/usr/bin/env bash
# Sources the bash completion of qev and qevtool and checks what it offers
# for a few command lines, in a scratch folder of known files.
#
#   check_completion.sh COMPLETION_DIR
#
# The scripts need nothing beyond bash. Where the bash-completion package is
# installed, the same cases run a second time with its helpers loaded first,
# as an interactive shell on Debian has them.
set -uo pipefail
completions=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir docs
touch sample.tgl sample.idx other.txt "two words.tgl"

failures=0

# Completes the last word of the command line given as words, as bash would
# call the function `complete -p` names; prints the offers sorted, on one line.
offers() {
    local function
    function=$(complete -p "$1" 2>/dev/null | sed -n 's/.*-F \([^ ]*\).*/\1/p')
    [ -n "$function" ] || { echo "no completion for $1"; return; }
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {
    local want=$1
    shift
    local got
    got=$(offers "$@")
    if [ "$got" != "$want" ]; then
        echo "$label: $* <TAB>: offers \"$got\", not \"$want\""
        failures=$((failures + 1))
    fi
}

# Passes when the offers hold `want` among others.
expect_among() {
    local want=$1
    shift
    local got
    got=" $(offers "$@") "
    if [[ $got != *" $want "* ]]; then
        echo "$label: $* <TAB>: offers \"$got\", without \"$want\""
        failures=$((failures + 1))
    fi
}

cases() {
    # qev: the mode in the case begun, then files and options.
    expect "IBI IBT ITI ITT TBI TBT TTI TTT" qev ""
    expect "tbi tbt tti ttt" qev t
    expect "TBI TBT" qev TB
    expect "--help --version" qev -
    expect "" qev --help ""
    expect "-D -L -P -Q -U" qev TTT -
    expect "-p" qev TTT IN.LST -p
    expect "sample.idx sample.tgl" qev TTT sa
    expect "docs" qev tti do
    expect "two words.tgl" qev TTT tw
    expect "sample.idx sample.tgl" qev TTT -P /d sa
    expect "-D -L -P -Q -U" qev TTT IN.LST OUT.TXT ""
    expect "-u" qev TTT -u
    expect_among "/U" qev TTT /
    expect_among "/L" qev TTT /
    expect_among "/bin" qev TTT /
    # qevtool: subcommands, their options, the kinds of --as, files.
    expect "check dump find places tags" qevtool ""
    expect "--help --version" qevtool --
    expect "--as --help --json --raw" qevtool dump -
    expect "--files" qevtool check --f
    expect "--as --files --help --json --raw -U" qevtool check -
    expect "sample.idx sample.tgl" qevtool check -U sa
    expect "--as --base --help --raw -U" qevtool places -
    expect "tag" qevtool places --as t
    expect "--as --base --etags --help --raw -U" qevtool tags -
    expect "index" qevtool tags --etags --as i
    expect "sample.idx sample.tgl" qevtool places --raw sa
    expect "--help --json --key --keys --list --prefix --raw -e" qevtool find -
    expect "index tag" qevtool dump --as ""
    expect "tag" qevtool check --json --as = t
    expect "" qevtool find ""
    expect "sample.idx sample.tgl" qevtool find KEY sa
    # find: a key after -e, a file after --keys; every word an index after them.
    expect "" qevtool find -e sa
    expect "sample.idx sample.tgl" qevtool find -e KEY sa
    expect "sample.idx sample.tgl" qevtool find --keys sa
    expect "sample.idx sample.tgl" qevtool find --list sa
    expect "other.txt" qevtool check --as tag sample.tgl o
    expect "" qevtool bogus ""
}

label="bash alone"
source "$completions/qev"
source "$completions/qevtool"
cases

helpers=/usr/share/bash-completion/bash_completion
if [ -r "$helpers" ]; then
    label="with bash-completion"
    complete -r
    # The helpers read settings of an interactive shell that this one lacks.
    set +u
    source "$helpers"
    source "$completions/qev"
    source "$completions/qevtool"
    cases
else
    echo "bash-completion is not installed: its helpers were not loaded (the scripts do not need them)"
fi

[ "$failures" -eq 0 ] || exit 1
echo "the completion offers what it should"
