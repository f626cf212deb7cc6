# The way in: a multiboot (version 1) header that GRUB and qemu's -kernel both read, the entry,
# a flat GDT of our own (the loader's may be anywhere), and the interrupt stubs that hand every
# exception and IRQ13 to BootInterrupt (interrupts.cpp) with the registers pushed.

        .set    MULTIBOOT_MAGIC, 0x1BADB002
        # Modules page-aligned, the memory map given.
        .set    MULTIBOOT_FLAGS, 0x00000003

        .section .multiboot, "a"
        .p2align 2
        .long   MULTIBOOT_MAGIC
        .long   MULTIBOOT_FLAGS
        .long   -(MULTIBOOT_MAGIC + MULTIBOOT_FLAGS)

        .section .bss
        .p2align 4
boot_stack:
        .skip   512 * 1024
boot_stack_top:

        .section .rodata
        .p2align 3
gdt:
        .quad   0
        .quad   0x00CF9A000000FFFF      # 0x08: code, base 0, 4 GiB, ring 0
        .quad   0x00CF92000000FFFF      # 0x10: data, base 0, 4 GiB, ring 0
gdt_end:
gdt_pointer:
        .word   gdt_end - gdt - 1
        .long   gdt

        .text
        .globl  _start
        .type   _start, @function
_start:
        cli
        cld
        movl    $boot_stack_top, %esp
        movl    %eax, %esi              # the loader's magic
        movl    %ebx, %edi              # its information block
        lgdt    gdt_pointer
        ljmp    $0x08, $1f
1:      movw    $0x10, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %fs
        movw    %ax, %gs
        movw    %ax, %ss
        pushl   $0                      # the end of the frame chain
        movl    %esp, %ebp
        pushl   %edi
        pushl   %esi
        call    BootMain
2:      cli
        hlt
        jmp     2b
        .size   _start, . - _start

# One stub per vector: those for which the processor pushes no error code push a zero, so every
# frame looks alike (TInterruptFrame).
.macro STUB vector, error
        .p2align 4
interrupt_stub_\vector:
.if \error == 0
        pushl   $0
.endif
        pushl   $\vector
        jmp     interrupt_common
.endm

        .p2align 4
interrupt_common:
        pushal
        cld
        pushl   %esp
        call    BootInterrupt
        addl    $4, %esp
        popal
        addl    $8, %esp
        iretl

# The exceptions: 8, 10-14, 17, 21, 29 and 30 push an error code.
        STUB 0, 0
        STUB 1, 0
        STUB 2, 0
        STUB 3, 0
        STUB 4, 0
        STUB 5, 0
        STUB 6, 0
        STUB 7, 0
        STUB 8, 1
        STUB 9, 0
        STUB 10, 1
        STUB 11, 1
        STUB 12, 1
        STUB 13, 1
        STUB 14, 1
        STUB 15, 0
        STUB 16, 0
        STUB 17, 1
        STUB 18, 0
        STUB 19, 0
        STUB 20, 0
        STUB 21, 1
        STUB 22, 0
        STUB 23, 0
        STUB 24, 0
        STUB 25, 0
        STUB 26, 0
        STUB 27, 0
        STUB 28, 0
        STUB 29, 1
        STUB 30, 1
        STUB 31, 0
# The sixteen IRQs, remapped to 32-47: IRQ13 is the FERR# line of the x87; the others are
# masked, but a spurious IRQ7 or IRQ15 can still arrive.
        STUB 32, 0
        STUB 33, 0
        STUB 34, 0
        STUB 35, 0
        STUB 36, 0
        STUB 37, 0
        STUB 38, 0
        STUB 39, 0
        STUB 40, 0
        STUB 41, 0
        STUB 42, 0
        STUB 43, 0
        STUB 44, 0
        STUB 45, 0
        STUB 46, 0
        STUB 47, 0

        .section .rodata
        .globl  InterruptStubs
        .p2align 2
InterruptStubs:
        .irp    v, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47
        .long   interrupt_stub_\v
        .endr

# A jump back out of an interrupt handler to the point where a fault was expected (fault_catch.h):
# BootSetJump saves the callee-saved registers, the stack pointer and the return address.
        .text
        .globl  BootSetJump
        .type   BootSetJump, @function
BootSetJump:
        movl    4(%esp), %eax
        movl    %ebx, 0(%eax)
        movl    %esi, 4(%eax)
        movl    %edi, 8(%eax)
        movl    %ebp, 12(%eax)
        leal    4(%esp), %ecx
        movl    %ecx, 16(%eax)
        movl    (%esp), %ecx
        movl    %ecx, 20(%eax)
        xorl    %eax, %eax
        ret
        .size   BootSetJump, . - BootSetJump

        .globl  BootLongJump
        .type   BootLongJump, @function
BootLongJump:
        movl    4(%esp), %edx
        movl    8(%esp), %eax
        movl    0(%edx), %ebx
        movl    4(%edx), %esi
        movl    8(%edx), %edi
        movl    12(%edx), %ebp
        movl    16(%edx), %esp
        jmp     *20(%edx)
        .size   BootLongJump, . - BootLongJump

        .section .note.GNU-stack, "", @progbits
