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
touch sample.tgl sample.idx other.txt "two words.tgl" "[a].txt" a.txt b "it's.tgl" 'star*.tgl' $'new\nline.tgl' '"quoted".tgl'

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
    defaulted=
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    # Left to bash's own completion of file names, which quotes them.
    if [[ -n $defaulted && ${#COMPREPLY[@]} -eq 0 ]]; then
        echo "<files>"
        return
    fi
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

# compopt works only while bash itself completes: here it notes what the
# function asked for.
compopt() {
    [[ $* == *"-o default"* ]] && defaulted=1
    return 0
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
    expect "-D -L -P -Q -S -U" qev TTT -
    expect "-p" qev TTT IN.LST -p
    expect "<files>" qev TTT sa
    expect "<files>" qev tti do
    expect "<files>" qev TTT tw
    expect "<files>" qev TTT -P /d sa
    expect "-D -L -P -Q -S -U" qev TTT IN.LST OUT.TXT ""
    expect "-u" qev TTT -u
    expect_among "/U" qev TTT /
    expect_among "/L" qev TTT /
    # qevtool: subcommands, their options, the kinds of --as, files.
    expect "check dump find places tags" qevtool ""
    expect "--help --version" qevtool --
    expect "--as --base --help --json --raw -U" qevtool dump -
    expect "--files" qevtool check --f
    expect "--as --base --files --help --json --raw -U" qevtool check -
    # After --base bash itself completes a folder name.
    expect "<files>" qevtool check --base d
    expect "<files>" qevtool check -U sa
    expect "--as --base --help --raw -U" qevtool places -
    expect "tag" qevtool places --as t
    expect "--as --base --etags --help --raw -U" qevtool tags -
    expect "index" qevtool tags --etags --as i
    expect "<files>" qevtool places --raw sa
    expect "--help --json --key --keys --list --prefix --raw -U -e" qevtool find -
    expect "index tag" qevtool dump --as ""
    expect "tag" qevtool check --json --as = t
    expect "" qevtool find ""
    expect "<files>" qevtool find KEY sa
    # find: a key after -e, a file after --keys; every word an index after them.
    expect "" qevtool find -e sa
    expect "<files>" qevtool find -e KEY sa
    expect "<files>" qevtool find --keys sa
    expect "<files>" qevtool find --list sa
    expect "<files>" qevtool check --as tag sample.tgl o
    expect "" qevtool bogus ""
    # Names that a shell would glob, split or quote are bash's to complete:
    # nothing of the function's own is offered for them.
    local begun
    for begun in "[" "?" "*" "[a" "it'" '"' "two w" "new"; do
        expect "<files>" qev TTT sample.tgl "$begun"
        expect "<files>" qevtool dump "$begun"
    done
    expect "<files>" qevtool dump --base ""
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
