#!/usr/bin/env bash
# Drives the bash completion of roundbench-cli and roundbench-unit as bash does on Tab
# (COMP_WORDS, COMP_CWORD, the completion function) and compares what it offers with what the
# programs themselves name: the commands and top-level options of --help, each command's options
# from its --help, the labels its refusal of an unknown label lists, and the values its refusal
# of a bad --precision or --rounding lists; roundbench-unit's options from its --help.
set -uo pipefail
usage="usage: check_completion.sh COMPLETION ROUNDBENCH-CLI ROUNDBENCH-UNIT"
completion=${1:?$usage}
cli=${2:?$usage}
unit=${3:?$usage}
export LC_ALL=C

. /usr/share/bash-completion/bash_completion
. "$completion"
for program in cli unit; do
  [ "$(complete -p roundbench-$program 2>/dev/null)" = "complete -F _roundbench_$program roundbench-$program" ] ||
    { echo "FAIL: the script does not register _roundbench_$program for roundbench-$program"; exit 1; }
done

# offered WORD...: the words offered when the last WORD is completed (an empty last WORD for a
# Tab after a blank), one a line, sorted. The words are split as bash splits them, ':' apart.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  # The line as typed: a ':' has no blank on either side.
  local word previous= line=
  for word in "$@"; do
    if [ -z "$line" ] || [ "$word" = : ] || [ "$previous" = : ]; then line+=$word; else line+=" $word"; fi
    previous=$word
  done
  COMP_LINE=$line
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "_${1//-/_}" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort
}

status=0
# expect DESCRIPTION EXPECTED-LINES WORD...
expect() {
  local what=$1 expected
  expected=$(sort <<<"$2" | sed '/^$/d')
  shift 2
  local got
  got=$(offered "$@")
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $what: for '$*' the completion offers:"
    echo "${got:-(nothing)}" | sed 's/^/    /'
    echo "  the program names:"
    echo "${expected:-(nothing)}" | sed 's/^/    /'
    echo "  not offered: $(comm -13 <(echo "$got") <(echo "$expected") | sed '/^$/d' | tr '\n' ' ')"
    echo "  offered but not named: $(comm -23 <(echo "$got") <(echo "$expected") | sed '/^$/d' | tr '\n' ' ')"
    status=1
  fi
}

words() { tr ', ' '\n\n' | sed '/^$/d'; }
# The options of a help's Options: section, short and long.
help_options() { program_options "$cli" "$@"; }
program_options() {
  "$@" --help | awk '/^Options:/ {f = 1; next} /^[^ ]/ {f = 0} f' |
    grep -oE '^ +(-[A-Za-z],)?--[a-z][a-z0-9-]*' | words
}
# The labels a command accepts, from its refusal of one it does not know.
labels_of() { "$cli" "$1" NoSuchLabel 2>&1 >/dev/null | sed -n 's/.*choose from //p' | words; }
# The values an option accepts, from its refusal of one it does not know.
values_of() { "$cli" convert "$1" NoSuchValue 1 2>&1 >/dev/null | sed -n 's/.* not in {\(.*\)}.*/\1/p' | words; }

commands=$("$cli" --help | awk '/^Commands:/ {f = 1; next} f && /^$/ {f = 0} f {print $1}')
[ -n "$commands" ] || { echo "FAIL: no commands read from roundbench-cli --help"; exit 1; }
expect "the commands" "$commands" roundbench-cli ''
expect "a command by its start" "validate" roundbench-cli va
expect "the top-level options" "$(help_options)" roundbench-cli -
for command in $commands; do
  expect "the options of $command" "$(help_options "$command")" roundbench-cli "$command" -
  for option in --precision --rounding; do
    expect "the values of $option for $command" "$(values_of $option)" roundbench-cli "$command" "$option" ''
  done
done
expect "a --rounding value by its start" "truncate" roundbench-cli validate --rounding t
expect "the labels of validate" "$(labels_of validate)" roundbench-cli validate ''
expect "the labels of benchmark" "$(labels_of benchmark)" roundbench-cli benchmark --repeat 3 ''
expect "labels by their start" "$(labels_of validate | grep '^RoundDouble')" roundbench-cli validate RoundExtendedIbis RoundDouble
expect "no label for convert's VALUE" "" roundbench-cli convert ''
expect "no word for a number" "" roundbench-cli benchmark --repeat ''
# --load PATH:SYMBOL:WIDTH: bash splits the word at each ':'.
expect "the widths of --load" "$(printf 'double\nextended\nsingle')" roundbench-cli validate --load lib.so : RoundX : ''

expect "the options of roundbench-unit" "$(program_options "$unit")" roundbench-unit -
expect "the operations of roundbench-unit" "$("$unit" --help | sed -n '/^  --operation/,/^  --/p' |
  grep -oE 'f[a-z]+-m[0-9]+|frndint|fld' | sort -u)" roundbench-unit --operation ''
expect "the widths of roundbench-unit" "$(printf 'double\nextended\nsingle')" roundbench-unit --width ''
expect "no word for roundbench-unit's numbers" "" roundbench-unit --count ''

[ $status -eq 0 ] && echo "ok: the completion offers what roundbench-cli and roundbench-unit name"
exit $status
