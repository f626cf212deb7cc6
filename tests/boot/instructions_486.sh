#!/bin/bash
# instructions_486.sh PROGRAM [FUNCTION...]: every instruction of PROGRAM (of the FUNCTIONs
# alone, where named, each of which must be there) is one the 486 has (the 386's integer and
# system set with CMPXCHG, XADD and BSWAP, and the 387's x87 set; PAUSE is REP NOP), but for those
# run only where CPUID says the CPU has them: MXCSR's and FISTTP in the probes (X87Probe*,
# X87Batch*), CPUID in UnitCpu, HasTimeStampCounter and OldGuestEntry after their test of the ID
# flag, RDTSC in the image's clock (StartClock, ClockSeconds) where CPUID has a TSC. UD2 faults
# everywhere, as meant (an injected crash). So CMOV, FCMOV, FCOMI, the hint NOPs (NOPL, NOPW,
# ENDBR32), CMPXCHG8B and SSE anywhere, and RDTSC anywhere else, fail, named with their function.
set -u
program=${1:?usage: instructions_486.sh PROGRAM [FUNCTION...]}
shift
only=" $* "
integer='mov[bwl]?|movz[bw][wl]|movs[bw][wl]|movs[bwl]|push[lw]?|pop[lw]?|pushf|popf|pusha|popa|lea|xchg|cmpxchg|xadd|bswap'
integer+='|(add|adc|sub|sbb|cmp|test|and|or|xor|not|neg|inc|dec|shl|shr|sar|sal|rol|ror|rcl|rcr)[bwl]?'
integer+='|i?mul[bwl]?|i?div[bwl]?|shld[wl]?|shrd[wl]?|bt[crs]?[wl]?|bs[fr][wl]?|cltd|cwtl|cbtw|cwtd|set[a-z]+|j[a-z]+|call|ret|leave|enter'
# The system's (the bootable image's port I/O, descriptor tables and interrupts).
integer+='|in[bwl]?|out[bwl]?|cli|sti|lidtl?|lgdtl?|sidtl?|sgdtl?|iret|lret|ljmp|ltr|lldt|clts|lmsw|smsw|invlpg|wbinvd'
integer+='|nop|pause|int|hlt|std|cld|stc|clc|cmc|sahf|lahf|stos|lods|scas|cmps|movsb|movsl|movsw|stos[bwl]|lods[bwl]|scas[bwl]|cmps[bwl]'
# The 387's instructions: every x87 mnemonic but the P6's FCMOV and FCOMI and SSE3's FISTTP.
x87='f[a-z0-9]+'
p6='fcmov[a-z]*|f[u]?comip?|fisttp[a-z]*'
objdump -d --no-show-raw-insn "$program" |
  awk -v integer="^($integer)\$" -v x87="^($x87)\$" -v p6="^($p6)\$" -v only="$only" '
  /^[0-9a-f]+ <.*>:$/ {
    function_name = $2; name = substr($2, 2, length($2) - 3)
    checked = only == "  " || index(only, " " name " ")
    if (checked) seen[name] = 1
    next
  }
  checked && /^ +[0-9a-f]+:\t/ {
    split($0, field, "\t"); split(field[2], word, " ")
    m = word[1]
    if (m == "lock" || m == "rep" || m == "repz" || m == "repnz" || m == "data16") m = word[2]
    if (m == "(bad)") { print "undecodable bytes in " function_name; bad = 1; next }
    gated = function_name ~ /^<X87(Probe|Batch)/
    if (m ~ integer || (m ~ x87 && m !~ p6) || m == "ud2") next
    if (gated && (m == "ldmxcsr" || m == "stmxcsr" || m ~ /^fisttp/)) next
    if (m == "cpuid" && (function_name == "<_Z7UnitCpuv>:" || function_name == "<_Z19HasTimeStampCounterv>:" ||
                         function_name == "<OldGuestEntry>:")) next
    if (m == "rdtsc" && (function_name == "<_Z10StartClockb>:" || function_name == "<_Z12ClockSecondsv>:")) next
    print m " in " function_name; bad = 1
  }
  END {
    n = split(only, wanted, " ")
    for (i = 1; i <= n; ++i) if (!(wanted[i] in seen)) { print "no function " wanted[i]; bad = 1 }
    exit bad
  }' | c++filt | sort | uniq -c
status=${PIPESTATUS[1]}
if (( status == 0 )); then echo "every instruction of $program${*:+ in $*} is the 486's (or run only where CPUID has it)"; fi
exit "$status"
