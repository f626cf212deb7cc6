# Single calls of a rounding routine with the flags it raises (x87_store_call.h), x86-64 System V.
#
# Each primitive puts the operand where the routine's ABI expects it (the 80-bit bytes on the
# stack with integer moves, a Double or Single in xmm0), clears the exception flags (FNCLEX),
# calls the routine, and reads the status word (FNSTSW, no wait) right after it returns. Nothing
# but the routine's own FLD ever loads the operand, so signalling NaNs and the encodings the x87
# does not support reach it unchanged.
#
# The TStoreOutcome is returned in rax:rdx: rax the routine's result, dl the invalid flag
# (status bit 0, IE) and dh the precision flag (status bit 5, PE).

        .text

#include "core/unit_watch.inc"

# Status word at \slot -> dl = IE, dh = PE; rax is left alone.
.macro OUTCOME_FLAGS slot
        movzwl  \slot, %ecx
        movl    %ecx, %edx
        andl    $1, %edx
        shrl    $5, %ecx
        andl    $1, %ecx
        movb    %cl, %dh
.endm

# TStoreOutcome CallStoreExtended(TRoundExtendedFunction routine, rdi
#                                 const TExtendedBits* operand)    rsi
# The long double argument occupies the 16 bytes at the stack pointer at the call; the status
# word goes to 16(%rsp). 24 bytes keep the stack 16-byte aligned at the call.
        .globl  CallStoreExtended
        .type   CallStoreExtended, @function
        .p2align 4
CallStoreExtended:
        .cfi_startproc
        subq    $24, %rsp
        .cfi_adjust_cfa_offset 24
        movq    (%rsi), %rax
        movq    %rax, 0(%rsp)
        movzwl  8(%rsi), %eax
        movq    %rax, 8(%rsp)
        fnclex
        call    *%rdi
        fnstsw  16(%rsp)
        OUTCOME_FLAGS 16(%rsp)
        addq    $24, %rsp
        .cfi_adjust_cfa_offset -24
        ret
        .cfi_endproc
        .size   CallStoreExtended, . - CallStoreExtended

# A primitive for a routine that takes its operand in xmm0: \move puts the bits (rsi/esi) there.
# The 8 bytes reserved keep the stack 16-byte aligned at the call and hold the status word.
.macro CALL_STORE_XMM0 name, move, bits
        .globl  \name
        .type   \name, @function
        .p2align 4
\name:
        .cfi_startproc
        subq    $8, %rsp
        .cfi_adjust_cfa_offset 8
        \move   \bits, %xmm0
        fnclex
        call    *%rdi
        fnstsw  0(%rsp)
        OUTCOME_FLAGS 0(%rsp)
        addq    $8, %rsp
        .cfi_adjust_cfa_offset -8
        ret
        .cfi_endproc
        .size   \name, . - \name
.endm

# TStoreOutcome CallStoreDouble(TRoundDoubleFunction routine, rdi
#                               uint64_t bits)                rsi
        CALL_STORE_XMM0 CallStoreDouble, movq, %rsi

# TStoreOutcome CallStoreSingle(TRoundSingleFunction routine, rdi
#                               uint32_t bits)                esi
        CALL_STORE_XMM0 CallStoreSingle, movd, %esi

# ---- Batch forms: one routine on many operands ----------------------------------------------
#
# void CallStore{Extended,Double,Single}Batch(routine,             rdi
#                                             const void* operands, rsi  the first operand's bits
#                                             size_t stride,      rdx  bytes from one to the next
#                                             size_t count,       rcx
#                                             TStoreOutcome* outcomes,  r8  one per operand
#                                             uint16_t watched)   r9w  status flags to keep clear
# size_t CallStore{Extended,Double,Single}BatchChecked(the same, TUnitWatch* watch)  8(%rsp) at the call
#
# The same call as the single forms, per operand, with the status word read (FNSTSW, no wait)
# right after the routine returns. FNCLEX clears the flags once at the start and again only after
# a call that left one of the `watched` flags set: FNCLEX costs several times a conversion, and
# a flag nobody reads (the precision flag when only the invalid one is compared) may stay set. The
# operand is read with integer moves (Extended: its 10 bytes copied to the argument area at the
# stack pointer) or into xmm0. In the checked forms the unit is checked after every call
# (WATCH_SEEN, on the status word just read and the control word), and the batch stops after the
# first call that changed it; they return the place of that call, or the count, with the words at
# the start and after the last call in the watch. The checks add about a fifth to the cost of a
# short routine's call, so only routines from outside the program get them.
#
# Registers kept across the calls: r12 routine, rbx operand, r13 stride, r14 count left,
# rbp outcome, r15w watched. Six pushes and 40 bytes leave the stack 16-byte aligned, with the
# Extended argument area (16 bytes) at the stack pointer, the watch at 16(%rsp) and the count at
# 24(%rsp); the caller's watch pointer is then at 96(%rsp).

        .set    BATCH_WATCH, 16
        .set    BATCH_COUNT, 24
        .set    BATCH_WATCH_POINTER, 96

.macro BATCH name, width, checked=
        .globl  \name
        .type   \name, @function
        .p2align 4
\name:
        .cfi_startproc
        pushq   %rbx
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %rbx, 0
        pushq   %rbp
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %rbp, 0
        pushq   %r12
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %r12, 0
        pushq   %r13
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %r13, 0
        pushq   %r14
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %r14, 0
        pushq   %r15
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %r15, 0
        subq    $40, %rsp
        .cfi_adjust_cfa_offset 40
        movq    %rdi, %r12
        movq    %rsi, %rbx
        movq    %rcx, BATCH_COUNT(%rsp)
        movq    %rdx, %r13
        movq    %rcx, %r14
        movq    %r8, %rbp
        movzwl  %r9w, %r15d
        fnclex
  .ifnb \checked
        WATCH_START BATCH_WATCH, %rsp
  .endif
1:      testq   %r14, %r14
        jz      3f
  .ifc \width, Extended
        movq    (%rbx), %rax
        movq    %rax, 0(%rsp)
        movzwl  8(%rbx), %eax
        movq    %rax, 8(%rsp)
  .endif
  .ifc \width, Double
        movq    (%rbx), %xmm0
  .endif
  .ifc \width, Single
        movd    (%rbx), %xmm0
  .endif
        call    *%r12
        movq    %rax, (%rbp)
  .ifnb \checked
        fnstsw  BATCH_WATCH+WATCH_SEEN_SW(%rsp)
        movzwl  BATCH_WATCH+WATCH_SEEN_SW(%rsp), %eax
  .else
        fnstsw  %ax
  .endif
        movl    %eax, %ecx
        andl    $1, %ecx
        movb    %cl, 8(%rbp)
        movl    %eax, %ecx
        shrl    $5, %ecx
        andl    $1, %ecx
        movb    %cl, 9(%rbp)
  .ifnb \checked
        WATCH_SEEN BATCH_WATCH, 3f, %rsp
  .endif
        addq    %r13, %rbx
        addq    $16, %rbp
        decq    %r14
        testw   %r15w, %ax
        jz      1b
        fnclex
        jmp     1b
        # The calls that left the unit as it was: count less those not made; the watch copied out.
3:
  .ifnb \checked
        movq    BATCH_COUNT(%rsp), %rax
        subq    %r14, %rax
        movq    BATCH_WATCH(%rsp), %rcx
        movq    BATCH_WATCH_POINTER(%rsp), %rdx
        movq    %rcx, (%rdx)
  .endif
        addq    $40, %rsp
        .cfi_adjust_cfa_offset -40
        popq    %r15
        .cfi_adjust_cfa_offset -8
        .cfi_restore %r15
        popq    %r14
        .cfi_adjust_cfa_offset -8
        .cfi_restore %r14
        popq    %r13
        .cfi_adjust_cfa_offset -8
        .cfi_restore %r13
        popq    %r12
        .cfi_adjust_cfa_offset -8
        .cfi_restore %r12
        popq    %rbp
        .cfi_adjust_cfa_offset -8
        .cfi_restore %rbp
        popq    %rbx
        .cfi_adjust_cfa_offset -8
        .cfi_restore %rbx
        ret
        .cfi_endproc
        .size   \name, . - \name
.endm

        BATCH   CallStoreExtendedBatch, Extended
        BATCH   CallStoreDoubleBatch, Double
        BATCH   CallStoreSingleBatch, Single
        BATCH   CallStoreExtendedBatchChecked, Extended, checked
        BATCH   CallStoreDoubleBatchChecked, Double, checked
        BATCH   CallStoreSingleBatchChecked, Single, checked

        .section .note.GNU-stack, "", @progbits
