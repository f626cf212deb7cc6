# The seven rounding candidates and the reference rounding, x86-64 System V.
#
# Every candidate has the same five-step body: set up the frame pointer, one FLD of the
# argument's width, one FISTP m64 into a scratch slot 8 bytes below the stack pointer, read the
# two 32-bit halves back into rax, restore the frame pointer and return. The scratch slot lies in
# the red zone, which the ABI guarantees no signal handler or callee touches, so no stack space is
# reserved for it. There is no bounds test and no FWAIT: a failed integer store leaves its
# invalid-operation exception pending for the caller to detect.
#
# Where the argument lives on entry:
#   long double  in memory above the return address: 16(%rbp) once the frame is set up;
#   double/float in xmm0; it is first written to its own slot 16 bytes below the frame pointer
#                (also red zone, below the scratch slot) so that FLD can read it from memory.
# The caller owns and removes stack arguments on this ABI, so every candidate ends in a plain ret.
#
# The three addressing forms:
#   frame-pointer form    argument relative to rbp, slot and halves relative to rsp, low half first;
#   stack-pointer form    as above but the argument also relative to rsp (same memory);
#   address-register form the argument's address in rax; load, store and both reads through rax,
#                         high half before low half, rax receiving the low half last.

        .text

# Read the scratch slot at -8(%rsp) back as rax: low half, then high half.
.macro HALVES_FROM_RSP
        movl    -8(%rsp), %eax
        movl    -4(%rsp), %edx
        shlq    $32, %rdx
        orq     %rdx, %rax
.endm

.macro PROLOGUE name
        .globl  \name
        .type   \name, @function
        .p2align 4
\name:
        .cfi_startproc
        pushq   %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset %rbp, -16
        movq    %rsp, %rbp
        .cfi_def_cfa_register %rbp
.endm

.macro EPILOGUE name
        popq    %rbp
        .cfi_def_cfa %rsp, 8
        ret
        .cfi_endproc
        .size   \name, . - \name
.endm

# ---- frame-pointer form -------------------------------------------------------------------

PROLOGUE RoundExtendedTern2
        fldt    16(%rbp)
        fistpll -8(%rsp)
        HALVES_FROM_RSP
EPILOGUE RoundExtendedTern2

PROLOGUE RoundDoubleTern2
        movsd   %xmm0, -16(%rbp)
        fldl    -16(%rbp)
        fistpll -8(%rsp)
        HALVES_FROM_RSP
EPILOGUE RoundDoubleTern2

PROLOGUE RoundSingleTern2
        movss   %xmm0, -16(%rbp)
        flds    -16(%rbp)
        fistpll -8(%rsp)
        HALVES_FROM_RSP
EPILOGUE RoundSingleTern2

# ---- stack-pointer form ---------------------------------------------------------------------

PROLOGUE RoundExtendedTern4
        fldt    16(%rsp)
        fistpll -8(%rsp)
        HALVES_FROM_RSP
EPILOGUE RoundExtendedTern4

# ---- address-register form ------------------------------------------------------------------
# For Extended the argument is 24 bytes above the scratch slot, for Double and Single 8 below it.

PROLOGUE RoundExtendedIbis
        leaq    16(%rbp), %rax
        fldt    (%rax)
        fistpll -24(%rax)
        movl    -20(%rax), %edx
        movl    -24(%rax), %eax
        shlq    $32, %rdx
        orq     %rdx, %rax
EPILOGUE RoundExtendedIbis

PROLOGUE RoundDoubleIbis
        movsd   %xmm0, -16(%rbp)
        leaq    -16(%rbp), %rax
        fldl    (%rax)
        fistpll 8(%rax)
        movl    12(%rax), %edx
        movl    8(%rax), %eax
        shlq    $32, %rdx
        orq     %rdx, %rax
EPILOGUE RoundDoubleIbis

PROLOGUE RoundSingleIbis
        movss   %xmm0, -16(%rbp)
        leaq    -16(%rbp), %rax
        flds    (%rax)
        fistpll 8(%rax)
        movl    12(%rax), %edx
        movl    8(%rax), %eax
        shlq    $32, %rdx
        orq     %rdx, %rax
EPILOGUE RoundSingleIbis

# ---- the reference ------------------------------------------------------------------------
# ReferenceRound: value in st(0) on entry (popped), result in rax. Not a System V function:
# callers load the value themselves. FISTP under the loaded rounding control, then FWAIT, so an
# invalid-operation fault surfaces here, inside [ReferenceRound, ReferenceRoundEnd), where the
# fault handler recognises it. The single 64-bit pop reads both halves, low half first.

        .globl  ReferenceRound
        .type   ReferenceRound, @function
        .globl  ReferenceRoundEnd
        .hidden ReferenceRoundEnd
        .p2align 4
ReferenceRound:
        .cfi_startproc
        subq    $8, %rsp
        .cfi_adjust_cfa_offset 8
        fistpll (%rsp)
        fwait
        popq    %rax
        .cfi_adjust_cfa_offset -8
        ret
        .cfi_endproc
ReferenceRoundEnd:
        .size   ReferenceRound, . - ReferenceRound

# ---- System V entry points to the reference, for callers in C++ ------------------------------
# Each loads its argument at its own width and calls ReferenceRound. The call's return address
# lands on the red-zone copy of a double or float only after the FLD has read it.

        .globl  ReferenceRoundExtended
        .type   ReferenceRoundExtended, @function
        .p2align 4
ReferenceRoundExtended:
        .cfi_startproc
        fldt    8(%rsp)
        call    ReferenceRound
        ret
        .cfi_endproc
        .size   ReferenceRoundExtended, . - ReferenceRoundExtended

        .globl  ReferenceRoundDouble
        .type   ReferenceRoundDouble, @function
        .p2align 4
ReferenceRoundDouble:
        .cfi_startproc
        movsd   %xmm0, -8(%rsp)
        fldl    -8(%rsp)
        call    ReferenceRound
        ret
        .cfi_endproc
        .size   ReferenceRoundDouble, . - ReferenceRoundDouble

        .globl  ReferenceRoundSingle
        .type   ReferenceRoundSingle, @function
        .p2align 4
ReferenceRoundSingle:
        .cfi_startproc
        movss   %xmm0, -8(%rsp)
        flds    -8(%rsp)
        call    ReferenceRound
        ret
        .cfi_endproc
        .size   ReferenceRoundSingle, . - ReferenceRoundSingle

        .section .note.GNU-stack, "", @progbits
