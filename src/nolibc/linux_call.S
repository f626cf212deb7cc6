// The one way into the kernel, and the return from a signal handler, of the code that runs with
// no C library (the program of nolibc_main.cpp, and the loader of old_guest_entry.S).
        .text

// long LinuxCall(long number, long a, long b, long c, long d, long e, long f): int $0x80 with
// the arguments in EBX, ECX, EDX, ESI, EDI, EBP; the result (a negative errno on failure) in EAX.
        .globl  LinuxCall
        .type   LinuxCall, @function
LinuxCall:
        pushl   %ebp
        pushl   %edi
        pushl   %esi
        pushl   %ebx
        movl    20(%esp), %eax
        movl    24(%esp), %ebx
        movl    28(%esp), %ecx
        movl    32(%esp), %edx
        movl    36(%esp), %esi
        movl    40(%esp), %edi
        movl    44(%esp), %ebp
        int     $0x80
        popl    %ebx
        popl    %esi
        popl    %edi
        popl    %ebp
        ret
        .size   LinuxCall, .-LinuxCall

// The restorer of every handler (SA_RESTORER): rt_sigreturn.
        .globl  LinuxSignalReturn
        .type   LinuxSignalReturn, @function
LinuxSignalReturn:
        movl    $173, %eax
        int     $0x80
        hlt
        .size   LinuxSignalReturn, .-LinuxSignalReturn

        .section .note.GNU-stack, "", @progbits
