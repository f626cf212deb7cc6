# One routine, built twice (padded_plain.so, padded_delayed.so) for the rankings of two builds in
# one run, in the tests and in bench/rank_stability.sh: the second build (EXTRA_LINKS=2) has about
# 5% more delay per sweep step than the first. A chain of dependent
# multiplications, carried from call to call through memory so that calls cannot overlap it,
# before a correct rounding: straight-line, latency-bound code that costs the same every call.
# x86-64 System V: the Double argument in xmm0, the result in rax.
#ifndef EXTRA_LINKS
#define EXTRA_LINKS 0
#endif

        .data
        .p2align 3
chain:  .quad   3

        .text
        .globl  RoundDoublePadded
        .type   RoundDoublePadded, @function
        .p2align 4
RoundDoublePadded:
        .cfi_startproc
        movq    chain(%rip), %rax
        .rept   38 + EXTRA_LINKS
        imulq   %rax, %rax
        .endr
        movq    %rax, chain(%rip)
        movsd   %xmm0, -16(%rsp)
        fldl    -16(%rsp)
        fistpll -8(%rsp)
        movq    -8(%rsp), %rax
        ret
        .cfi_endproc
        .size   RoundDoublePadded, . - RoundDoublePadded

        .section .note.GNU-stack, "", @progbits
