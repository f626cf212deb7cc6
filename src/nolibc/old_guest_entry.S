// The i386 roundbench-unit's entry: on a CPU with CMOV (the i686 and later, which Debian's i386
// glibc is compiled for) glibc's _start, as if nothing came before; on one without it (the 486,
// the Pentium) roundbench-unit-i486, built into the program (old_guest_loader.cpp), is put in
// place and entered with the process's stack as the kernel left it.
        .text
        .globl  OldGuestEntry
        .type   OldGuestEntry, @function
OldGuestEntry:
        // CPUID exists where the ID flag (EFLAGS bit 21) can be changed; a 486 without it has no CMOV.
        pushfl
        popl    %eax
        movl    %eax, %ecx
        xorl    $0x200000, %eax
        pushl   %eax
        popfl
        pushfl
        popl    %eax
        pushl   %ecx
        popfl
        xorl    %ecx, %eax
        testl   $0x200000, %eax
        jz      1f
        pushl   %ebx
        movl    $1, %eax
        cpuid
        popl    %ebx
        testl   $0x8000, %edx  // CPUID.1:EDX.CMOV
        jz      1f
        xorl    %edx, %edx     // _start takes EDX as a function for atexit; the kernel gives 0
        jmp     _start
1:
        movl    %esp, %esi
        andl    $-16, %esp
        call    LoadOldGuestProgram  // returns its entry
        movl    %esi, %esp
        xorl    %edx, %edx
        jmp     *%eax
        .size   OldGuestEntry, .-OldGuestEntry

        .section .note.GNU-stack, "", @progbits
