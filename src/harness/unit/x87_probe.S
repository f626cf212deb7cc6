# The probes of x87_probe.h: FLD of an operand, one integer store or FRNDINT, the unit read back.
# Built for x86-64 (System V: the block in rdi) and for i386 (cdecl: the block at 4(%esp)), so
# the same probes run in a 64-bit and in a 32-bit guest of an emulator.
#
# Offsets in the block (TX87Probe).
        .set    P_CW, 0
        .set    P_STALE, 2
        .set    P_MXCSR, 4
        .set    P_OPERAND, 8
        .set    P_DEST, 24 + 8
        .set    P_SW, 56
        .set    P_SAVEDCW, 58
        .set    P_MXCSR_AFTER, 60
        .set    P_SAVEDMXCSR, 64
        .set    P_STATE, 72

#ifdef __x86_64__
#define BLOCK %rdi
#define SP %rsp
#define SENTINEL(n) X87ProbeSentinels+SENTINEL_SIZE*n(%rip)
        .set    SENTINEL_SIZE, 16
#define PTRSIZE .quad
.macro TAKE_BLOCK
.endm
#else
#define BLOCK %ecx
#define SP %esp
#define SENTINEL(n) X87ProbeSentinels+SENTINEL_SIZE*n
        .set    SENTINEL_SIZE, 12
#define PTRSIZE .long
.macro TAKE_BLOCK
        movl    4(%esp), %ecx
.endm
#endif

        .section .rodata
        .globl  X87ProbeSentinels
        .type   X87ProbeSentinels, @object
        .p2align 4
# pi and -e: normal values the operations must leave where they are, laid out as the C++ side
# reads them, TExtendedBits[2] (16 bytes each on x86-64, 12 on i386).
X87ProbeSentinels:
        .quad   0xC90FDAA22168C235
        .short  0x4000
        .zero   SENTINEL_SIZE - 10
        .quad   0xADF85458A2BB4A9A
        .short  0xC000
        .zero   SENTINEL_SIZE - 10
        .size   X87ProbeSentinels, . - X87ProbeSentinels

        .text

# PROBE name, load, operation: the probe of one operation on one load width. The 32 bytes of
# scratch hold a 28-byte environment (FNSTENV/FLDENV) when stale flags are asked for.
.macro PROBE name, load, operation
        .globl  \name
        .type   \name, @function
        .p2align 4
\name:
        .cfi_startproc
        TAKE_BLOCK
        sub     $32, SP
        .cfi_adjust_cfa_offset 32
        fnstcw  P_SAVEDCW(BLOCK)
        stmxcsr P_SAVEDMXCSR(BLOCK)
        fninit
        fldt    SENTINEL(0)
        fldt    SENTINEL(1)
        movzwl  P_STALE(BLOCK), %eax
        testl   %eax, %eax
        jnz     1f
        fldcw   P_CW(BLOCK)
        jmp     2f
        # Stale flags: the environment read, its control word and status flags replaced, loaded.
1:      fnstenv 0(SP)
        orw     %ax, 4(SP)
        movw    P_CW(BLOCK), %ax
        movw    %ax, 0(SP)
        fldenv  0(SP)
2:      ldmxcsr P_MXCSR(BLOCK)
        \load   P_OPERAND(BLOCK)
  .ifc \operation, frndint
        frndint
  .else
        \operation P_DEST(BLOCK)
  .endif
        fnstsw  P_SW(BLOCK)
        .globl  \name\()Wait
\name\()Wait:
        fwait
        stmxcsr P_MXCSR_AFTER(BLOCK)
        fnsave  P_STATE(BLOCK)
        ldmxcsr P_SAVEDMXCSR(BLOCK)
        fldcw   P_SAVEDCW(BLOCK)
        add     $32, SP
        .cfi_adjust_cfa_offset -32
        ret
        .cfi_endproc
        .size   \name, . - \name
.endm

.macro PROBES width, load
        PROBE   X87Probe\width\()Fist16, \load, fists
        PROBE   X87Probe\width\()Fist32, \load, fistl
        PROBE   X87Probe\width\()Fistp16, \load, fistps
        PROBE   X87Probe\width\()Fistp32, \load, fistpl
        PROBE   X87Probe\width\()Fistp64, \load, fistpll
        PROBE   X87Probe\width\()Fisttp16, \load, fisttps
        PROBE   X87Probe\width\()Fisttp32, \load, fisttpl
        PROBE   X87Probe\width\()Fisttp64, \load, fisttpll
        PROBE   X87Probe\width\()Frndint, \load, frndint
.endm

        PROBES  Single, flds
        PROBES  Double, fldl
        PROBES  Extended, fldt

# void X87ProbeRestore(const TX87Probe* probe)
        .globl  X87ProbeRestore
        .type   X87ProbeRestore, @function
        .p2align 4
X87ProbeRestore:
        .cfi_startproc
        TAKE_BLOCK
        fninit
        ldmxcsr P_SAVEDMXCSR(BLOCK)
        fldcw   P_SAVEDCW(BLOCK)
        ret
        .cfi_endproc
        .size   X87ProbeRestore, . - X87ProbeRestore

        .section .note.GNU-stack, "", @progbits
