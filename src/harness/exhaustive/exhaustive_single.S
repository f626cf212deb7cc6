# The inner loop of the exhaustive Single check (exhaustive_single.cpp).
#
# uint64_t ScanSinglePatterns(TRoundSingleFunction candidate,   rdi
#                             uint64_t first,                   rsi  first bit pattern
#                             uint64_t count,                   rdx  patterns to check
#                             uint64_t stride,                  rcx  step between patterns
#                             uint16_t controlWord,             r8w  loaded for the scan
#                             TSingleScanStop* stop)            r9
#
# For each pattern: clear the flags, load the Single onto the x87 stack and call the reference
# stop->referenceRoutine (ReferenceRound's convention: value in st(0), result in rax), read the status
# word; clear the flags, call the candidate with the Single in xmm0, read the status word. The two agree when the results are equal and both or
# neither raised the invalid flag (status bit 0). The scan stops at the first disagreement and
# writes it to *stop; it returns the number of patterns that agreed before it, so a return below
# count means a disagreement at that index. The thread's control word is restored on return.
# Each checked pattern's reference result and status word, the disagreeing one included, are
# written to stop->referenceResults[i] and stop->referenceStatuses[i] (i from 0 at this call's first
# pattern), for the check of the reference against the store model.
#
# The x87 stack is empty at each candidate call: the reference's FISTP pops its operand even on
# an invalid store, since the exception is masked in controlWord.
#
# Registers kept across the calls: r12 candidate, rbx pattern, r13 patterns left, r14 stride,
# rbp the reference's result. Frame (rsp 16-byte aligned at the calls):
#    0(%rsp) the Single     4(%rsp) caller's control word   6(%rsp) scan control word
#    8(%rsp) reference status word   10(%rsp) candidate status word
#   16(%rsp) stop            24(%rsp) count

#include "harness/sweeps/saved_frame.inc"

        .text
        .globl  ScanSinglePatterns
        .type   ScanSinglePatterns, @function
        .p2align 4
ScanSinglePatterns:
        .cfi_startproc
        OPEN_FRAME 32, %rbp, %rbx, %r12, %r13, %r14

        movq    %rdi, %r12
        movq    %rsi, %rbx
        movq    %rdx, %r13
        movq    %rcx, %r14
        movq    %r9, 16(%rsp)
        movq    %rdx, 24(%rsp)
        fnstcw  4(%rsp)
        movw    %r8w, 6(%rsp)
        fnclex
        fldcw   6(%rsp)

.Lnext:
        testq   %r13, %r13
        jz      .Lend
        movl    %ebx, (%rsp)
        flds    (%rsp)
        movq    16(%rsp), %rcx
        call    *48(%rcx)
        movq    %rax, %rbp
        fnstsw  8(%rsp)
        movq    24(%rsp), %rcx
        subq    %r13, %rcx              # this pattern's index
        movq    16(%rsp), %rdx
        movq    32(%rdx), %rsi
        movq    %rax, (%rsi,%rcx,8)
        movq    40(%rdx), %rsi
        movzwl  8(%rsp), %edi
        movw    %di, (%rsi,%rcx,2)
        testb   $1, 8(%rsp)
        jz      1f
        fnclex
1:      movd    %ebx, %xmm0
        call    *%r12
        fnstsw  10(%rsp)
        testb   $1, 10(%rsp)
        jz      2f
        fnclex
2:      cmpq    %rax, %rbp
        jne     .Ldisagree
        movzwl  8(%rsp), %ecx
        xorw    10(%rsp), %cx
        testb   $1, %cl
        jnz     .Ldisagree
        addq    %r14, %rbx
        decq    %r13
        jmp     .Lnext

.Ldisagree:
        movq    16(%rsp), %rcx
        movq    %rbx, 0(%rcx)
        movq    %rbp, 8(%rcx)
        movq    %rax, 16(%rcx)
        movzwl  8(%rsp), %edx
        movw    %dx, 24(%rcx)
        movzwl  10(%rsp), %edx
        movw    %dx, 26(%rcx)

.Lend:
        movq    24(%rsp), %rax
        subq    %r13, %rax
        fnclex
        fldcw   4(%rsp)
        CLOSE_FRAME 32, %rbp, %rbx, %r12, %r13, %r14
        ret
        .cfi_endproc
        .size   ScanSinglePatterns, . - ScanSinglePatterns

# bool QuickScanSinglePatterns(TRoundSingleFunction candidate,  rdi
#                              uint64_t first,                  rsi
#                              uint64_t count,                  rdx
#                              uint64_t stride,                 rcx
#                              uint16_t controlWord,            r8w
#                              int64_t* referenceResults,       r9
#                              void (*reference)())             8(%rsp) on entry
#
# The same comparison without reading the status word at every pattern, for the long stretches
# where nothing is invalid: the flags are cleared once, and the invalid flag, which stays set once
# raised, is read once at the end. Returns 1 when every result agreed, no reference result was the
# integer indefinite (a masked invalid FISTP always stores it, so the reference raised the flag on
# none, even should the candidate clear the flags itself) and the flag is clear at the end (so the
# candidate raised it on none either). Returns 0 at
# the first pattern that breaks this, without going on: the caller then checks the same patterns
# with ScanSinglePatterns, which attributes every flag. The thread's control word is restored.
# Each pattern's reference result is written to referenceResults[i], for the check of the
# reference against the store model.
#
# Registers kept across the calls: r12 candidate, rbx pattern, r13 patterns left, r14 stride,
# rbp the reference's result, r15 where the next reference result goes. Frame: 0(%rsp) the
# Single, 4(%rsp) caller's control word, 6(%rsp) scan control word, 8(%rsp) status word,
# 16(%rsp) the reference (ReferenceRound's convention).

        .globl  QuickScanSinglePatterns
        .type   QuickScanSinglePatterns, @function
        .p2align 4
QuickScanSinglePatterns:
        .cfi_startproc
        movq    8(%rsp), %rax
        OPEN_FRAME 24, %rbp, %rbx, %r12, %r13, %r14, %r15

        movq    %rax, 16(%rsp)
        movq    %rdi, %r12
        movq    %rsi, %rbx
        movq    %rdx, %r13
        movq    %rcx, %r14
        movq    %r9, %r15
        fnstcw  4(%rsp)
        movw    %r8w, 6(%rsp)
        fnclex
        fldcw   6(%rsp)
        xorl    %eax, %eax
        testq   %r13, %r13
        jz      .Lquick_flags

.Lquick_next:
        movl    %ebx, (%rsp)
        flds    (%rsp)
        call    *16(%rsp)
        movq    %rax, %rbp
        movq    %rax, (%r15)
        addq    $8, %r15
        movabsq $0x8000000000000000, %rcx
        cmpq    %rcx, %rax              # the integer indefinite
        je      .Lquick_broken
        movd    %ebx, %xmm0
        call    *%r12
        cmpq    %rax, %rbp
        jne     .Lquick_broken
        addq    %r14, %rbx
        decq    %r13
        jnz     .Lquick_next

.Lquick_flags:
        fnstsw  8(%rsp)
        movzwl  8(%rsp), %eax
        notl    %eax
        andl    $1, %eax                # 1 when the invalid flag is clear
        jmp     .Lquick_end
.Lquick_broken:
        xorl    %eax, %eax
.Lquick_end:
        fnclex
        fldcw   4(%rsp)
        CLOSE_FRAME 24, %rbp, %rbx, %r12, %r13, %r14, %r15
        ret
        .cfi_endproc
        .size   QuickScanSinglePatterns, . - QuickScanSinglePatterns

# uint16_t QuickStoreSingleBatch(TRoundSingleFunction routine,   rdi
#                                const uint32_t* patterns,       rsi
#                                uint64_t count,                 rdx
#                                int64_t* results,               rcx
#                                uint64_t* changedAt)            r8
#
# The watched exhaustive check's fast path (exhaustive_single.cpp): calls `routine` (System V, the
# Single in xmm0) on each pattern, the results to results[i], with the flags cleared once before
# the first call, and returns the status word after the last one: its flags, which stay set once
# raised, and the register stack's top tell whether any call raised the invalid flag, left a
# value or an exception pending. The control word, which FNSTCW reads without waiting, is
# compared with the one at the start after every call: *changedAt is the index of the first call
# after which it differed (the batch stops there), or count.
#
# Registers kept across the calls: r12 routine, r13 patterns, r14 count, r15 results, rbx index.
# Frame: 0(%rsp) control word at the start, 2(%rsp) after a call, 4(%rsp) status word,
# 8(%rsp) changedAt.

        .globl  QuickStoreSingleBatch
        .type   QuickStoreSingleBatch, @function
        .p2align 4
QuickStoreSingleBatch:
        .cfi_startproc
        OPEN_FRAME 24, %rbp, %rbx, %r12, %r13, %r14, %r15

        movq    %rdi, %r12
        movq    %rsi, %r13
        movq    %rdx, %r14
        movq    %rcx, %r15
        movq    %r8, 8(%rsp)
        xorl    %ebx, %ebx
        fnstcw  0(%rsp)
        fnclex

.Lbatch_next:
        cmpq    %r14, %rbx
        jae     .Lbatch_end
        movd    (%r13,%rbx,4), %xmm0
        call    *%r12
        movq    %rax, (%r15,%rbx,8)
        fnstcw  2(%rsp)
        movzwl  2(%rsp), %ecx
        cmpw    0(%rsp), %cx
        jne     .Lbatch_end
        incq    %rbx
        jmp     .Lbatch_next

.Lbatch_end:
        movq    8(%rsp), %rcx
        movq    %rbx, (%rcx)
        fnstsw  4(%rsp)
        movzwl  4(%rsp), %eax
        CLOSE_FRAME 24, %rbp, %rbx, %r12, %r13, %r14, %r15
        ret
        .cfi_endproc
        .size   QuickStoreSingleBatch, . - QuickStoreSingleBatch

        .section .note.GNU-stack, "", @progbits
