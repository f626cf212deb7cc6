#!/bin/bash
# unit_i486_test.sh PROGRAM QEMU-KNOWN-FAILURES OLD-GUEST-PROGRAM: the i386 roundbench-unit and
# the program it holds for CPUs without CMOV (roundbench-unit-i486) natively: both conform, with
# the same report. Then the i386 roundbench-unit under qemu-i386 as a 486 and a Pentium (no CMOV:
# it runs roundbench-unit-i486, built in), a Pentium II and a Pentium III (glibc's program): each
# prints its report (lines, TAP, JSON), with the parts the CPU lacks not probed ("the CPU has no
# SSE" for MXCSR on the first three, "no SSE3" for FISTTP on all four) and the rest run; it fails
# without qemu's known failures and passes with them. The two programs give the same report,
# JUnit and reproducers (a 486 and a Pentium II, neither with SSE). An error, a crash and a hang
# of one group are reported as such on the 486 too (the error's path runs libstdc++'s code,
# compiled for the i686).
set -u
program=${1:?usage: unit_i486_test.sh PROGRAM QEMU-KNOWN-FAILURES OLD-GUEST-PROGRAM}
known=${2:?}
old_guest=${3:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  head -n 40 "$work/out"
  failures=$((failures + 1))
}

# run EXPECTED-STATUS CPU WORD...: the program with WORDs (natively where CPU is "native").
run() {
  local expected=$1 cpu=$2
  shift 2
  if [[ $cpu == native ]]; then
    "$program" "$@" >"$work/out" 2>"$work/err"
  elif [[ $cpu == native-old-guest ]]; then
    "$old_guest" "$@" >"$work/out" 2>"$work/err"
  else
    qemu-i386 -cpu "$cpu" "$program" "$@" >"$work/out" 2>"$work/err"
  fi
  status=$?
  (( status == expected )) || fail "$cpu '$*' ended with status $status, expected $expected ($(head -c 300 "$work/err"))"
}
has() { grep -qF -- "$1" "$work/out" || fail "the output lacks: $1"; }
lacks() { ! grep -qF -- "$1" "$work/out" || fail "the output has: $1"; }

# report JSON: the report without its times, for comparing two runs.
report() {
  python3 -c 'import json, sys; d = json.load(sys.stdin); d.pop("seconds"); [g.pop("seconds", 0) for g in d["groups"]]; print(json.dumps(d))' \
    <"$work/out" >"$1"
}

for cpu in native native-old-guest; do
  run 0 "$cpu"
  has "The x87 unit conforms."
  run 0 "$cpu" --count 1000 --json
  python3 -c 'import json, sys; d = json.load(sys.stdin); sys.exit(0 if d["conforms"] else 1)' <"$work/out" ||
    fail "$cpu JSON: not a conforming report"
  report "$work/$cpu.json"
done
cmp -s "$work/native.json" "$work/native-old-guest.json" || fail "natively: the two programs' JSON reports differ"

if ! command -v qemu-i386 >/dev/null; then
  echo "qemu-i386 (qemu-user) is not installed: the guests are not run"
  exit $(( failures ? 1 : 77 ))
fi
for cpu in 486 pentium pentium2 pentium3; do
  run 3 "$cpu"
  has "The x87 unit does not conform"
  run 0 "$cpu" --known-failures "$known"
  has "The x87 unit conforms but for known failures."
  has "FISTTP m64 double: not probed: the CPU has no SSE3"
  has "FILD m64 extended:"
  if [[ $cpu == pentium3 ]]; then lacks "MXCSR: not probed"; else has "MXCSR: not probed: the CPU has no SSE"; fi
  run 0 "$cpu" --tap --known-failures="$known"
  has "TAP version 13"
  has "# SKIP not probed: the CPU has no SSE3"
  grep -qE '^not ok [0-9]+ - FISTP m16 double .* # TODO known failures' "$work/out" ||
    fail "$cpu TAP: no known failure of FISTP m16 double as a TODO"
  ! grep -E '^not ok' "$work/out" | grep -qv '# TODO' || fail "$cpu TAP: a failing test point that is no known failure"
done

# prove reads the 486's TAP: the known failures are TODOs, what is not probed is skipped.
if command -v prove >/dev/null; then
  printf 'exec qemu-i386 -cpu 486 "%s" --count 100 --tap --known-failures "%s"\n' "$program" "$known" >"$work/486.t"
  prove --exec bash "$work/486.t" >"$work/out" 2>&1 || fail "prove: the 486's TAP does not pass"
  has "Result: PASS"
fi

run 0 pentium --help
has "This CPU has no CMOV"
run 0 pentium2 --help
lacks "This CPU has no CMOV"

# The same report, JUnit and reproducers from both programs (neither CPU has SSE).
for cpu in 486 pentium2; do
  run 0 "$cpu" --count 100 --json --known-failures "$known" --junit "$work/$cpu.xml" --reproducers "$work/$cpu"
  report "$work/$cpu.json"
  sed -i 's/ time="[0-9.]*"//' "$work/$cpu.xml"
done
cmp -s "$work/486.json" "$work/pentium2.json" || fail "486 and pentium2: the JSON reports differ"
cmp -s "$work/486.xml" "$work/pentium2.xml" || fail "486 and pentium2: the JUnit documents differ"
diff -r "$work/486" "$work/pentium2" >/dev/null || fail "486 and pentium2: the reproducers differ"
[[ -n $(ls "$work/486") ]] || fail "486: no reproducer written"

run 0 pentium --count 100 --json --known-failures "$known"
python3 -c '
import json, sys
d = json.load(sys.stdin)
assert not d["cpu"]["sse"] and not d["cpu"]["sse3"], d["cpu"]
assert any("SSE" in str(n) for n in d["notProbed"]), d["notProbed"]
' <"$work/out" || fail "pentium JSON: the CPU or what was not probed"

# The error's way (std::runtime_error's message, libstdc++'s reference-counted string) under the 486.
run 2 486 bogus=1
grep -qF "'bogus=1' on the command line" "$work/err" || fail "486: no message for a word it does not read"
run 2 486 --known-failures /nonexistent/file
grep -qF "cannot open the known-failures file /nonexistent/file: No such file or directory" "$work/err" ||
  fail "486: no message for a missing known-failures file"
run 2 486 --known-failures /dev/zero
grep -qF "the known-failures file /dev/zero is not a regular file" "$work/err" ||
  fail "486: no message for a known-failures file that is a device"
run 2 486 --write "$work/cases"
grep -qF -- "--write needs an i686 or later" "$work/err" || fail "486: --write not refused by name"
# A report that cannot be written (a full device) is said, with the glibc program's words.
qemu-i386 -cpu 486 "$program" --count 10 --tap >/dev/full 2>"$work/err"
status=$?
(( status == 2 )) || fail "486: a full stdout ended with status $status, expected 2"
grep -qF "roundbench-unit: cannot write the output to stdout" "$work/err" || fail "486: no message for a full stdout"
# A crash and a hang of one group lose that group alone (the image's words, which only the
# program for CPUs without CMOV reads).
run 3 486 count=10 "known=$known" inject=crash:fistp-m16:double
has "crashed (SIGILL at 0x"
has "FISTP m32 double: conforms but for known failures"
run 3 486 count=10 hang=2 "known=$known" inject=hang:frndint:single
has "hung (no result after 2 s)"
has "FRNDINT double: conforms but for known failures"

(( failures == 0 )) && echo "the i386 roundbench-unit: reports natively and under qemu-i386 as 486, pentium, pentium2, pentium3"
exit $(( failures ? 1 : 0 ))
