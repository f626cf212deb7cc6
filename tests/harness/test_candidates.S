# Candidates that are wrong on purpose, one that checks how it is called, and two that differ in
# cost by construction; test use only.

#include "candidate_pieces.inc"

        .text

# Toward zero whatever the rounding control says.
.irp width, Extended, Double, Single
        TRUNCATING Truncating\width, \width
.endr

# Rounds to nearest, ties to even, whatever the rounding control says: the rounding-control
# bits are cleared for the integer store and the caller's control word is loaded again after.
.irp width, Extended, Double, Single
FUNCTION Nearest\width
        fnstcw  -16(%rsp)
        movzwl  -16(%rsp), %eax
        andl    $0xF3FF, %eax
        movw    %ax, -14(%rsp)
        fldcw   -14(%rsp)
        LOAD_ARGUMENT \width
        fistpll -8(%rsp)
        fldcw   -16(%rsp)
        movq    -8(%rsp), %rax
        ret
END Nearest\width
.endr

# Converts like the reference when it was called as a C function should be, with the x87
# register stack empty and rsp 16-byte aligned before the call; otherwise returns INT64_MAX,
# which no sweep value rounds to.
.irp width, Extended, Double, Single
FUNCTION Checking\width
        # FXAM of st(0) classes it empty (C3 C2 C0 = 1 0 1) exactly when the stack is empty.
        fxam
        fnstsw  %ax
        andw    $0x4500, %ax
        cmpw    $0x4100, %ax
        jne     1f
        leaq    8(%rsp), %rax
        testb   $15, %al
        jnz     1f
        ROUND_ARGUMENT \width
        ret
1:      movabsq $0x7FFFFFFFFFFFFFFF, %rax
        ret
END Checking\width
.endr

# Correct, and the same but for a deliberate delay of 40 dependent decrements before rounding:
# two routines that differ in cost by construction.
.irp width, Double
FUNCTION Plain\width
        ROUND_ARGUMENT \width
        ret
END Plain\width

FUNCTION Delayed\width
        movl    $40, %ecx
1:      decl    %ecx
        jnz     1b
        ROUND_ARGUMENT \width
        ret
END Delayed\width
.endr

# Rounds like the reference below 2^62 in magnitude and gives INT64_MAX from there on (NaNs and
# infinities too): beyond every sweep value, wrong on the edge cases above 2^62.
FUNCTION SaturatingDouble
        movq    %xmm0, %rax
        btrq    $63, %rax
        movabsq $0x43D0000000000000, %rdx
        cmpq    %rdx, %rax
        jae     1f
        ROUND_ARGUMENT Double
        ret
1:      movabsq $0x7FFFFFFFFFFFFFFF, %rax
        ret
END SaturatingDouble
# Rounds like the reference, but leaves its argument on the register stack (a change of the x87
# unit that a checked run stops at) when the low twelve bits of the Double are 0xABC.
FUNCTION LeavesValueAtMarkDouble
        movq    %xmm0, %rax
        andl    $0xFFF, %eax
        cmpl    $0xABC, %eax
        jne     1f
        LOAD_ARGUMENT Double
1:      ROUND_ARGUMENT Double
        ret
END LeavesValueAtMarkDouble
# The same for a Single whose low sixteen bits are 0xFABC.
FUNCTION LeavesValueAtMarkSingle
        movd    %xmm0, %eax
        andl    $0xFFFF, %eax
        cmpl    $0xFABC, %eax
        jne     1f
        LOAD_ARGUMENT Single
1:      ROUND_ARGUMENT Single
        ret
END LeavesValueAtMarkSingle
        .section .note.GNU-stack, "", @progbits
