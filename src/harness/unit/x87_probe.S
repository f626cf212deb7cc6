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
        .set    P_OPTIONS, 68
        .set    P_STATE, 72
# Bit 0 of the options: the CPU has SSE, so MXCSR is set and read (STMXCSR and LDMXCSR are SSE
# instructions: a unit without SSE faults on them).
        .set    OPTION_SSE, 1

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

# SET_UP: the caller's control word and MXCSR saved into the block, the unit reinitialised, the
# two sentinels pushed, then the block's control word loaded (with the stale flags, when the
# block asks for them: the environment read, its control word and status flags replaced,
# loaded; the 32 bytes at the stack pointer hold it) and the block's MXCSR.
.macro SET_UP cw, stale, mxcsr, savedcw, savedmxcsr, options
        fnstcw  \savedcw(BLOCK)
        testb   $OPTION_SSE, \options(BLOCK)
        jz      0f
        stmxcsr \savedmxcsr(BLOCK)
0:      fninit
        fldt    SENTINEL(0)
        fldt    SENTINEL(1)
        movzwl  \stale(BLOCK), %eax
        testl   %eax, %eax
        jnz     1f
        fldcw   \cw(BLOCK)
        jmp     2f
1:      fnstenv 0(SP)
        orw     %ax, 4(SP)
        movw    \cw(BLOCK), %ax
        movw    %ax, 0(SP)
        fldenv  0(SP)
2:      testb   $OPTION_SSE, \options(BLOCK)
        jz      3f
        ldmxcsr \mxcsr(BLOCK)
3:
.endm

# TAKE_DOWN: MXCSR read after the operation, the whole state saved (FNSAVE, which also
# reinitialises the unit), the caller's MXCSR and control word loaded again.
.macro TAKE_DOWN mxcsrafter, state, savedmxcsr, savedcw, options
        testb   $OPTION_SSE, \options(BLOCK)
        jz      0f
        stmxcsr \mxcsrafter(BLOCK)
0:      fnsave  \state(BLOCK)
        testb   $OPTION_SSE, \options(BLOCK)
        jz      1f
        ldmxcsr \savedmxcsr(BLOCK)
1:      fldcw   \savedcw(BLOCK)
.endm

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
        SET_UP  P_CW, P_STALE, P_MXCSR, P_SAVEDCW, P_SAVEDMXCSR, P_OPTIONS
        .globl  \name\()Load
\name\()Load:
        \load   P_OPERAND(BLOCK)
        .globl  \name\()Op
\name\()Op:
  .ifc \operation, frndint
        frndint
  .else
    .ifnc \operation, none
        \operation P_DEST(BLOCK)
    .endif
  .endif
        fnstsw  P_SW(BLOCK)
        .globl  \name\()Wait
\name\()Wait:
        fwait
        TAKE_DOWN P_MXCSR_AFTER, P_STATE, P_SAVEDMXCSR, P_SAVEDCW, P_OPTIONS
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
        PROBE   X87Probe\width\()Fld, \load, none
        PROBE   X87Probe\width\()Fbstp, \load, fbstp
        PROBE   X87Probe\width\()Fild16, filds, none
        PROBE   X87Probe\width\()Fild32, fildl, none
        PROBE   X87Probe\width\()Fild64, fildll, none
        PROBE   X87Probe\width\()Fbld, fbld, none
.endm

        PROBES  Single, flds
        PROBES  Double, fldl
        PROBES  Extended, fldt

# EMPTY_PROBE name, operation: the operation on an empty ST(0). After the two sentinels, FLDZ and
# FFREE ST(0) leave TOP at 5 with ST(0) tagged empty (its bits a zero), the sentinels below.
.macro EMPTY_PROBE name, operation
        .globl  \name
        .type   \name, @function
        .p2align 4
\name:
        .cfi_startproc
        TAKE_BLOCK
        sub     $32, SP
        .cfi_adjust_cfa_offset 32
        SET_UP  P_CW, P_STALE, P_MXCSR, P_SAVEDCW, P_SAVEDMXCSR, P_OPTIONS
        fldz
        ffree   %st(0)
        .globl  \name\()Op
\name\()Op:
  .ifc \operation, frndint
        frndint
  .else
        \operation P_DEST(BLOCK)
  .endif
        fnstsw  P_SW(BLOCK)
        .globl  \name\()Wait
\name\()Wait:
        fwait
        TAKE_DOWN P_MXCSR_AFTER, P_STATE, P_SAVEDMXCSR, P_SAVEDCW, P_OPTIONS
        add     $32, SP
        .cfi_adjust_cfa_offset -32
        ret
        .cfi_endproc
        .size   \name, . - \name
.endm

        EMPTY_PROBE X87ProbeEmptyFist16, fists
        EMPTY_PROBE X87ProbeEmptyFist32, fistl
        EMPTY_PROBE X87ProbeEmptyFistp16, fistps
        EMPTY_PROBE X87ProbeEmptyFistp32, fistpl
        EMPTY_PROBE X87ProbeEmptyFistp64, fistpll
        EMPTY_PROBE X87ProbeEmptyFisttp16, fisttps
        EMPTY_PROBE X87ProbeEmptyFisttp32, fisttpl
        EMPTY_PROBE X87ProbeEmptyFisttp64, fisttpll
        EMPTY_PROBE X87ProbeEmptyFrndint, frndint
        EMPTY_PROBE X87ProbeEmptyFbstp, fbstp

# FULL_PROBE name, load: the load onto a full stack. After the two sentinels six FLDZ fill the
# other registers (TOP 0), so the load overflows the stack.
.macro FULL_PROBE name, load
        .globl  \name
        .type   \name, @function
        .p2align 4
\name:
        .cfi_startproc
        TAKE_BLOCK
        sub     $32, SP
        .cfi_adjust_cfa_offset 32
        SET_UP  P_CW, P_STALE, P_MXCSR, P_SAVEDCW, P_SAVEDMXCSR, P_OPTIONS
        fldz
        fldz
        fldz
        fldz
        fldz
        fldz
        \load   P_OPERAND(BLOCK)
        fnstsw  P_SW(BLOCK)
        fwait
        TAKE_DOWN P_MXCSR_AFTER, P_STATE, P_SAVEDMXCSR, P_SAVEDCW, P_OPTIONS
        add     $32, SP
        .cfi_adjust_cfa_offset -32
        ret
        .cfi_endproc
        .size   \name, . - \name
.endm

        FULL_PROBE X87ProbeFullSingle, flds
        FULL_PROBE X87ProbeFullDouble, fldl
        FULL_PROBE X87ProbeFullExtended, fldt
        FULL_PROBE X87ProbeFullFild16, filds
        FULL_PROBE X87ProbeFullFild32, fildl
        FULL_PROBE X87ProbeFullFild64, fildll
        FULL_PROBE X87ProbeFullFbld, fbld

# void X87ProbeRestore(const TX87Probe* probe)
        .globl  X87ProbeRestore
        .type   X87ProbeRestore, @function
        .p2align 4
X87ProbeRestore:
        .cfi_startproc
        TAKE_BLOCK
        fninit
        testb   $OPTION_SSE, P_OPTIONS(BLOCK)
        jz      0f
        ldmxcsr P_SAVEDMXCSR(BLOCK)
0:      fldcw   P_SAVEDCW(BLOCK)
        ret
        .cfi_endproc
        .size   X87ProbeRestore, . - X87ProbeRestore


# ---- Batches: one operation on many operands, for the random cases --------------------------
#
# void X87Batch<Width><Operation>(TX87Batch* batch)
# The unit is set up once as for a probe (FNINIT, the two sentinels, the control word or the
# environment with the stale flags, MXCSR); then for each operand: FLD, the operation into its
# slot (destination at 4), FNSTSW into the slot (26), and for FIST and FRNDINT the value left in
# ST(0) stored with FSTPT (16), which pops it; the flags are cleared (FNCLEX) after an operand
# that set one, except in the stale-flags pass, where they stay set from the start. At the end
# MXCSR and the whole state (FNSAVE) are read, as after a probe.
        .set    B_CW, 0
        .set    B_STALE, 2
        .set    B_MXCSR, 4
        .set    B_OPERANDS, 8
        .set    B_SLOTS, 16
        .set    B_COUNT, 24
        .set    B_STRIDE, 28
        .set    B_SAVEDCW, 32
        .set    B_SAVEDMXCSR, 36
        .set    B_MXCSR_AFTER, 40
        .set    B_OPTIONS, 44
        .set    B_STATE, 48
        .set    SLOT_SIZE, 32

#ifdef __x86_64__
#define OPERAND %rsi
#define SLOT %rdx
#define LEFT %r8
#define STRIDE %r9
#define CLEARMASK %r10w
.macro BATCH_ENTER
        movq    B_OPERANDS(BLOCK), OPERAND
        movq    B_SLOTS(BLOCK), SLOT
        movl    B_COUNT(BLOCK), %r8d
        movl    B_STRIDE(BLOCK), %r9d
.endm
.macro BATCH_LEAVE
.endm
#else
#define OPERAND %esi
#define SLOT %edi
#define LEFT %ebx
#define STRIDE %ebp
#define CLEARMASK %dx
.macro BATCH_ENTER
        pushl   %ebx
        .cfi_adjust_cfa_offset 4
        pushl   %esi
        .cfi_adjust_cfa_offset 4
        pushl   %edi
        .cfi_adjust_cfa_offset 4
        pushl   %ebp
        .cfi_adjust_cfa_offset 4
        movl    20(%esp), %ecx
        movl    B_OPERANDS(BLOCK), OPERAND
        movl    B_SLOTS(BLOCK), SLOT
        movl    B_COUNT(BLOCK), LEFT
        movl    B_STRIDE(BLOCK), STRIDE
.endm
.macro BATCH_LEAVE
        popl    %ebp
        .cfi_adjust_cfa_offset -4
        popl    %edi
        .cfi_adjust_cfa_offset -4
        popl    %esi
        .cfi_adjust_cfa_offset -4
        popl    %ebx
        .cfi_adjust_cfa_offset -4
.endm
#endif

.macro BATCH name, load, operation, keeps
        .globl  \name
        .type   \name, @function
        .p2align 4
\name:
        .cfi_startproc
        BATCH_ENTER
        sub     $32, SP
        .cfi_adjust_cfa_offset 32
        SET_UP  B_CW, B_STALE, B_MXCSR, B_SAVEDCW, B_SAVEDMXCSR, B_OPTIONS
        # The flags that are cleared after an operand that set one: none while stale ones stay set.
        movw    $0x003F, CLEARMASK
        testw   $0xFFFF, B_STALE(BLOCK)
        jz      3f
        movw    $0, CLEARMASK
3:      test    LEFT, LEFT
        jz      5f
        \load   (OPERAND)
  .ifc \operation, frndint
        frndint
  .else
    .ifnc \operation, none
        \operation 4(SLOT)
    .endif
  .endif
        fnstsw  %ax
        movw    %ax, 26(SLOT)
  .ifnb \keeps
        fstpt   16(SLOT)
  .endif
        testw   CLEARMASK, %ax
        jz      4f
        fnclex
4:      add     STRIDE, OPERAND
        add     $SLOT_SIZE, SLOT
        dec     LEFT
        jmp     3b
5:      TAKE_DOWN B_MXCSR_AFTER, B_STATE, B_SAVEDMXCSR, B_SAVEDCW, B_OPTIONS
        add     $32, SP
        .cfi_adjust_cfa_offset -32
        BATCH_LEAVE
        ret
        .cfi_endproc
        .size   \name, . - \name
.endm

.macro BATCHES width, load
        BATCH   X87Batch\width\()Fist16, \load, fists, keeps
        BATCH   X87Batch\width\()Fist32, \load, fistl, keeps
        BATCH   X87Batch\width\()Fistp16, \load, fistps
        BATCH   X87Batch\width\()Fistp32, \load, fistpl
        BATCH   X87Batch\width\()Fistp64, \load, fistpll
        BATCH   X87Batch\width\()Fisttp16, \load, fisttps
        BATCH   X87Batch\width\()Fisttp32, \load, fisttpl
        BATCH   X87Batch\width\()Fisttp64, \load, fisttpll
        BATCH   X87Batch\width\()Frndint, \load, frndint, keeps
        BATCH   X87Batch\width\()Fld, \load, none, keeps
        BATCH   X87Batch\width\()Fbstp, \load, fbstp
        BATCH   X87Batch\width\()Fild16, filds, none, keeps
        BATCH   X87Batch\width\()Fild32, fildl, none, keeps
        BATCH   X87Batch\width\()Fild64, fildll, none, keeps
        BATCH   X87Batch\width\()Fbld, fbld, none, keeps
.endm

        BATCHES Single, flds
        BATCHES Double, fldl
        BATCHES Extended, fldt

        .section .note.GNU-stack, "", @progbits
