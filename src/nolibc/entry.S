// The process's entry, for the i386 Linux program with no C library.
        .text

// _start: the kernel leaves argc, argv[], NULL, envp[], NULL, auxv on the stack.
        .globl  _start
        .type   _start, @function
_start:
        xorl    %ebp, %ebp
        movl    %esp, %eax
        andl    $-16, %esp
        subl    $12, %esp
        pushl   %eax
        call    NolibcStart
        hlt
        .size   _start, .-_start

        .section .note.GNU-stack, "", @progbits
