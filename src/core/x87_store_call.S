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

        .section .note.GNU-stack, "", @progbits
