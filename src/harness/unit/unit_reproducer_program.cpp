/*
 * Writes complete assembly programs that each run one failing case, print what the unit gave
 * beside the expected outcome, and return the comparison as exit status. UnitReproducerFiles walks
 * the report and calls UnitReproducerProgram, which works out the expected bytes, status and tags
 * in C++, then appends the shared routines, main, an optional signal handler and the data. The
 * routines share labelled data: sizes and masks of zero switch comparisons off. The blocks
 * `observed` and `expected` have one layout that main, show and compare rely on: result at 0,
 * status word at 16, tag word at 18, MXCSR at 20, ST(0) at 24.
 */
#include "harness/unit/unit_reproducer_program.h"

#include <cstring>

#include "core/text_format.h"
#include "harness/unit/unit_cases.h"
#include "harness/unit/unit_judging.h"
#include "harness/unit/unit_report.h"

namespace {

// The i386 code's base for the @GOTOFF addresses: %ebx, through the local label `label`.
std::string PicBase(char label) {
  // The call pushes the label's address, the pop moves it to %ebx, and the addition makes it the
  // global offset table's base. %esp ends where it began, so argument offsets stay valid. %ebx is
  // callee-saved: a routine that returns must have pushed it before. The digit must not come
  // between another jump and its target of the same number.
  const std::string n(1, label);
  return "        call    " + n + "f\n" + n + ":      pop     %ebx\n        addl    $_GLOBAL_OFFSET_TABLE_+(.-" + n +
         "b), %ebx\n";
}

// PrintingRoutine's argument offsets count on these four pushes: on i386, 16 bytes plus the return
// address put the first argument at 20(%esp).
constexpr const char* SaveRegisters =
    "        push    R(bx)\n        push    R(si)\n        push    R(di)\n        push    R(bp)\n";
constexpr const char* RestoreRegistersAndReturn =
    "        pop     R(bp)\n        pop     R(di)\n        pop     R(si)\n        pop     R(bx)\n        ret\n";

// A routine that prints a line about a block, called as routine(title, block): the title printed
// with `format`, the block at %rbp (x86-64) or %esi (i386), then `body64` or `body32`. On i386
// the title goes through `title32`, a register the body is free to use after it.
std::string PrintingRoutine(const std::string& name, const std::string& format, const std::string& title32,
                            const std::string& body64, const std::string& body32) {
  // The block and title are moved to registers first because printf's own arguments overwrite %rdi
  // and %rsi; %rbp and %esi survive the call. With the return address and four pushes, the 8 bytes
  // subtracted on x86-64 make 48, which keeps the stack aligned to 16 for printf. %eax is zeroed
  // there because a variadic call takes the number of vector registers in %al.
  return name + ":\n" + SaveRegisters +
         "#ifdef __x86_64__\n"
         "        sub     $8, %rsp\n"
         "        mov     %rsi, %rbp\n"
         "        mov     %rdi, %rsi\n"
         "        lea     " +
         format +
         "(%rip), %rdi\n"
         "        xor     %eax, %eax\n"
         "        call    printf@PLT\n" +
         body64 + "        add     $8, %rsp\n#else\n" + PicBase('4') + "        mov     20(%esp), " + title32 +
         "\n"
         "        mov     24(%esp), %esi\n"
         "        sub     $8, %esp\n"
         "        push    " +
         title32 + "\n        lea     " + format +
         "@GOTOFF(%ebx), %eax\n"
         "        push    %eax\n"
         "        call    printf@PLT\n"
         "        add     $16, %esp\n" +
         body32 + "#endif\n" + RestoreRegistersAndReturn;
}

// The calls of `routine` (show or show_below) with the read block and the hardware's, x86-64 and
// i386.
std::string ShowCalls64(const std::string& routine, const std::string& read, const std::string& hardware) {
  std::string s;
  for (const auto& [title, block] : {std::pair{"read_title", read}, std::pair{"hardware_title", hardware}})
    s += std::string("        lea     ") + title + "(%rip), %rdi\n        lea     " + block +
         "(%rip), %rsi\n        call    " + routine + "\n";
  return s;
}
// Arguments are pushed last first, so the title is the nearer one, where PrintingRoutine expects
// it. %ebx must already hold the base from PicBase; the routine called restores it.
std::string ShowCalls32(const std::string& routine, const std::string& read, const std::string& hardware) {
  std::string s;
  for (const auto& [title, block] : {std::pair{"read_title", read}, std::pair{"hardware_title", hardware}})
    s += "        lea     " + block + "@GOTOFF(%ebx), %eax\n        push    %eax\n        lea     " + title +
         "@GOTOFF(%ebx), %eax\n        push    %eax\n        call    " + routine + "\n        add     $8, %esp\n";
  return s;
}
// For places outside an #ifdef, such as main. The signal handler has its own #ifdef and uses the
// two halves directly.
std::string ShowCalls(const std::string& routine, const std::string& read, const std::string& hardware) {
  return "#ifdef __x86_64__\n" + ShowCalls64(routine, read, hardware) + "#else\n" +
         ShowCalls32(routine, read, hardware) + "#endif\n";
}

// A label at the start of a line, the instruction after it in the column of the others.
std::string Label(int n) {
  // Padding to eight columns: "2:" gets six spaces, "10:" gets five.
  std::string label = std::to_string(n) + ":";
  return label + std::string(8 - label.size(), ' ');
}

// In compare: %al set where one of the `size` bytes at read+offset differs from expected+offset.
std::string CompareBytes(int loop, const std::string& size, const std::string& read, const std::string& expected,
                         const std::string& offset) {
  // %ecx must be 0 on entry and holds the size on exit, so it has to be cleared before the next
  // loop. The loop leaves to label loop + 1, which the caller must place right after: loop 1 needs
  // label 2. A size of 0 compares nothing. Differences are ORed into %al, so a later equal byte
  // does not hide an earlier one.
  const std::string n = std::to_string(loop);
  return Label(loop) + "cmp     V(" + size + "), %ecx\n        je      " + std::to_string(loop + 1) +
         "f\n        LEA(" + read + ", R(si))\n        movb    " + offset + "(R(si),R(cx)), %dl\n        LEA(" +
         expected + ", R(si))\n        cmpb    " + offset +
         "(R(si),R(cx)), %dl\n        setne   %dl\n        or      %dl, %al\n        inc     %ecx\n        jmp     " +
         n + "b\n";
}

// In compare: %al set where the word (`wide`: the long) at `offset` differs under `mask`.
std::string CompareMasked(const std::string& label, int offset, const std::string& mask, bool wide) {
  // XOR leaves the differing bits and the mask picks those that count: 0x3020 against 0x3000
  // leaves 0x0020, which a mask of 0x3AFF keeps, so %al becomes 1. A mask of 0 accepts any value.
  const std::string at = std::to_string(offset), reg = wide ? "%edx" : "%dx";
  return label + (wide ? "mov     VO(observed, " : "movzwl  VO(observed, ") + at +
         "), %edx\n        xor     VO(expected, " + at + "), " + reg + "\n        and     V(" + mask + "), " + reg +
         "\n        setnz   %dl\n        or      %dl, %al\n";
}

// The parts every program shares: the macros that let one text build for x86-64 and i386 as
// position-independent code (Debian's default), and the routines that print and compare.
std::string Prologue() {
  // On i386 the macros V, VO and LEA address through %ebx, so code using them must have run
  // PicBase first. On x86-64 they are relative to %rip and need no setup.
  std::string s = R"asm(#ifdef __x86_64__
#define V(sym) sym(%rip)
#define VO(sym, offset) sym+offset(%rip)
#define LEA(sym, reg) leaq sym(%rip), reg
#define R(name) %r##name
#else
#define V(sym) sym@GOTOFF(%ebx)
#define VO(sym, offset) sym@GOTOFF+offset(%ebx)
#define LEA(sym, reg) leal sym@GOTOFF(%ebx), reg
#define R(name) %e##name
#endif
        .section .note.GNU-stack, "", @progbits
        .text
# show(title): "TITLE: result <bytes, the last first> status word ... tag word ... MXCSR ...", the
# values taken from the block at R(si): result (16 bytes), status word, tag word, MXCSR.
)asm";
  // The bytes are printed from the highest address down, so a little-endian result reads as a
  // number: bytes 34 12 appear as 1234. The counter must survive printf; x86-64 uses %ebx, but on
  // i386 that holds the base, so %edi counts. ST(0) follows when st0_size is not 0, taken from
  // offsets 32, 28 and 24: sign and exponent, then the high and low halves of the significand.
  s += PrintingRoutine("show", "title_format", "%ebp", R"asm(        mov     result_size(%rip), %ebx
1:      test    %ebx, %ebx
        jz      2f
        dec     %ebx
        movzbl  (%rbp,%rbx), %esi
        lea     byte_format(%rip), %rdi
        xor     %eax, %eax
        call    printf@PLT
        jmp     1b
2:      cmpl    $0, st0_size(%rip)
        je      3f
        lea     st0_format(%rip), %rdi
        movzwl  32(%rbp), %esi
        mov     28(%rbp), %edx
        mov     24(%rbp), %ecx
        xor     %eax, %eax
        call    printf@PLT
3:      lea     state_format(%rip), %rdi
        movzwl  16(%rbp), %esi
        movzwl  18(%rbp), %edx
        mov     20(%rbp), %ecx
        xor     %eax, %eax
        call    printf@PLT
)asm",
                       R"asm(        mov     result_size@GOTOFF(%ebx), %edi
1:      test    %edi, %edi
        jz      2f
        dec     %edi
        movzbl  (%esi,%edi), %eax
        sub     $8, %esp
        push    %eax
        lea     byte_format@GOTOFF(%ebx), %eax
        push    %eax
        call    printf@PLT
        add     $16, %esp
        jmp     1b
2:      cmpl    $0, st0_size@GOTOFF(%ebx)
        je      3f
        push    24(%esi)
        push    28(%esi)
        movzwl  32(%esi), %eax
        push    %eax
        lea     st0_format@GOTOFF(%ebx), %eax
        push    %eax
        call    printf@PLT
        add     $16, %esp
3:      movzwl  16(%esi), %eax
        movzwl  18(%esi), %ecx
        push    20(%esi)
        push    %ecx
        push    %eax
        lea     state_format@GOTOFF(%ebx), %eax
        push    %eax
        call    printf@PLT
        add     $16, %esp
)asm");
  // Each check ORs into %al, and none ends the routine early. The numbered labels form a chain in
  // which each byte loop leaves to the next number, so inserting a check means renumbering. %ecx
  // is cleared between loops. The guard loop compares with the constant 0xA5, since those bytes
  // have no expected block.
  s += R"asm(
# The block read from the unit against the one expected: result bytes, then the status word,
# tag word and MXCSR where their masks say; %eax 0 where they agree.
compare:
        push    R(bx)
        push    R(si)
#ifndef __x86_64__
)asm" + PicBase('4') +
       "#endif\n        xor     %eax, %eax\n        xor     %ecx, %ecx\n" +
       CompareBytes(1, "result_size", "observed", "expected", "") + CompareMasked(Label(2), 16, "status_mask", false) +
       CompareMasked("        ", 18, "tags_mask", false) + CompareMasked("        ", 20, "mxcsr_mask", true) +
       "        xor     %ecx, %ecx\n" + CompareBytes(5, "st0_size", "observed", "expected", "24") + Label(6) +
       R"asm(xor     %ecx, %ecx
7:      cmp     V(guard_size), %ecx
        je      8f
        LEA(guard_before, R(si))
        cmpb    $0xA5, (R(si),R(cx))
        setne   %dl
        or      %dl, %al
        inc     %ecx
        jmp     7b
8:      xor     %ecx, %ecx
)asm" + CompareBytes(9, "below_size", "below", "below_expected", "") +
       Label(10) + R"asm(pop     R(si)
        pop     R(bx)
        ret

# show_below(title): "TITLE registers below the operand: 0x... 0x...", the two registers of the
# block at R(si), ten bytes each at 0 and 16.
)asm";
  // The offset steps by 16 and stops at 32, giving two registers. Each is printed as sign and
  // exponent, high half, low half; the bytes from 10 to 15 of each slot are padding and not shown.
  s += PrintingRoutine("show_below", "below_title_format", "%eax", R"asm(        xor     %ebx, %ebx
1:      lea     register_format(%rip), %rdi
        movzwl  8(%rbp,%rbx), %esi
        mov     4(%rbp,%rbx), %edx
        mov     (%rbp,%rbx), %ecx
        xor     %eax, %eax
        call    printf@PLT
        add     $16, %ebx
        cmp     $32, %ebx
        jne     1b
        lea     line_end(%rip), %rdi
        xor     %eax, %eax
        call    printf@PLT
)asm",
                       R"asm(        xor     %edi, %edi
1:      push    (%esi,%edi)
        push    4(%esi,%edi)
        movzwl  8(%esi,%edi), %eax
        push    %eax
        lea     register_format@GOTOFF(%ebx), %eax
        push    %eax
        call    printf@PLT
        add     $16, %esp
        add     $16, %edi
        cmp     $32, %edi
        jne     1b
        sub     $12, %esp
        lea     line_end@GOTOFF(%ebx), %eax
        push    %eax
        call    printf@PLT
        add     $16, %esp
)asm");
  // Signal 14 is the alarm and selects the text for a hang. The handler ends with exit instead of
  // returning: a return would run the faulting instruction again, and exit also flushes what
  // printf has buffered.
  s += R"asm(
# on_fatal(signal): a signal that ends the case (SIGILL, SIGSEGV, SIGBUS, SIGFPE with every
# exception masked) or the alarm of a case that does not end: said, and exit status 1.
on_fatal:
#ifdef __x86_64__
        sub     $8, %rsp
        mov     %edi, %esi
        lea     fatal_format(%rip), %rdi
        cmp     $14, %esi
        jne     1f
        lea     hung_format(%rip), %rdi
1:      xor     %eax, %eax
        call    printf@PLT
        mov     $1, %edi
        call    exit@PLT
#else
)asm" + PicBase('4') +
       R"asm(        mov     4(%esp), %eax
        lea     fatal_format@GOTOFF(%ebx), %ecx
        cmp     $14, %eax
        jne     1f
        lea     hung_format@GOTOFF(%ebx), %ecx
1:      sub     $4, %esp
        push    %eax
        push    %ecx
        call    printf@PLT
        add     $12, %esp
        sub     $12, %esp
        push    $1
        call    exit@PLT
#endif
)asm";
  return s;
}

std::string Bytes(const std::uint8_t* bytes, std::size_t count) {
  std::string text = "        .byte   ";
  for (std::size_t i = 0; i < count; ++i) text += (i ? ", " : "") + HexText(bytes[i], 2);
  return text + "\n";
}

// The tag a register gets, in the tag word's two bits, and the tag word with the sentinels in
// physical registers 6 and 7 and `top5` (or empty, 3) in register 5.
std::uint16_t TagWord(unsigned top5) {
  // Two bits per physical register, register 7 highest. The constant part is 0x03FF: registers 7
  // and 6 valid (0), register 5 cleared for `top5`, registers 4 to 0 empty (3). A `top5` of 3
  // gives 0x0FFF, a valid one 0x03FF.
  return static_cast<std::uint16_t>(0x0FFF & ~(3u << 10)) | static_cast<std::uint16_t>(top5 << 10);
}

// The signal an unmasked case expects, from the exception its control word unmasks.
int SignalCode(const TUnitCase& c) {
  // A clear mask bit means unmasked. The tests run in this order, and invalid operation is what
  // remains: 0x035F has bit 5 clear and gives 6. Linux reports a denormal operand with the
  // underflow code.
  if (!(c.controlWord & X87Inexact)) return 6;   // FPE_FLTRES
  if (!(c.controlWord & X87Denormal)) return 5;  // FPE_FLTUND
  return 7;                                      // FPE_FLTINV
}

// A crash or a hang has no case of its own (the work item died somewhere among its probes): it is
// reproduced with the group's first edge case that loads and completes without an exception,
// under the work item's rounding with every exception masked, expected as the model gives it.
TUnitCase OrdinaryCase(const TUnitCase& failed, bool sse) {
  // Starts from a copy, so operation, width and detail stay those of the failed item. An inexact
  // result is accepted; a flag raised by the load or an invalid operation rules an edge case out.
  // Should no edge case qualify, the operand and expected outcome remain those passed in. The
  // number in the source text counts from 1.
  TUnitCase c = failed;
  const unsigned rounding = (failed.controlWord >> 10) & 3;
  c.controlWord = UnitControlWord(pcExtended, rounding);
  c.mxcsr = sse ? UnitMxcsr(rounding, 0) : 0;
  c.staleFlags = 0;
  const std::vector<TCaseOperand> edges = UnitEdgeCases(c.operation, c.width);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const TLoadOutcome loaded = ModelLoad(c.operation, c.width, edges[i]);
    const TX87Outcome outcome = ModelX87Operation(c.operation, loaded, rounding);
    if (loaded.flags || (outcome.flags & X87Invalid)) continue;
    c.operand = edges[i];
    c.expected = outcome;
    c.source = failed.source + ", edge case " + std::to_string(i + 1);
    break;
  }
  return c;
}

}  // namespace

std::string UnitReproducerFileName(const TUnitCase& c, TUnitKind kind) {
  return UnitReproducerFileName(c.operation, c.width, kind);
}

// The capital S in the extension matters: it makes cc run the C preprocessor, which the program's
// #ifdef lines and macros need. Capitals in the parts become small letters and spaces become '-',
// so the name needs no quoting for them.
std::string UnitReproducerFileName(TX87Operation operation, TSweepWidth width, TUnitKind kind) {
  std::string name = std::string(X87OperationName(operation)) + "-" + std::string(RoundWidthName(width)) + "-" +
                     std::string(UnitKindName(kind));
  for (char& ch : name)
    if (ch == ' ')
      ch = '-';
    else if (ch >= 'A' && ch <= 'Z')
      ch = static_cast<char>(ch - 'A' + 'a');
  return name + ".S";
}

// One file per kind in each group, made from that kind's first case, in report order. The CPU's
// SSE support is passed on because it decides whether the program may touch MXCSR.
std::vector<TUnitReproducerFile> UnitReproducerFiles(const TUnitReport& report) {
  std::vector<TUnitReproducerFile> files;
  for (const TUnitGroup& group : report.groups)
    for (const TUnitKindResult& kind : group.kinds)
      files.push_back({UnitReproducerFileName(kind.first, kind.kind),
                       UnitReproducerProgram(kind.first, kind.kind, report.cpu.sse)});
  return files;
}

// First settles what is run and which parts are compared, then computes the expected state, then
// appends the text from top to bottom. From here on `c` is the case that runs; `failed` is still
// needed for its detail when the work item crashed or hung.
std::string UnitReproducerProgram(const TUnitCase& failed, TUnitKind kind, bool sse) {
  const bool ends = kind == TUnitKind::Crashed || kind == TUnitKind::Hung;
  const TUnitCase c = ends ? OrdinaryCase(failed, sse) : failed;
  // The low six bits of the control word are the exception masks; 0x3F means all are masked.
  const bool memoryKind = kind == TUnitKind::Memory && (c.controlWord & 0x3F) == 0x3F;
  const unsigned bits = StoreBits(c.operation);
  const bool unmasked = (c.controlWord & 0x3F) != 0x3F;
  // The two stack-fault situations are recognised by how the case's source text begins, so these
  // strings must stay in step with the code that names the cases.
  const bool empty = c.source.starts_with("empty ST(0)");
  const bool full = c.source.starts_with("onto a full stack");
  // For these the load is itself the instruction under test, so no second instruction follows it.
  const bool load = IsLoad(c.operation) || full;
  // What is compared: the stored integer, or ST(0) for FRNDINT and the load (read back by FSTPT).
  // (An unmasked FRNDINT or load is judged by its signal alone: the handler runs before FSTPT.)
  const std::size_t resultSize = bits ? bits / 8 : unmasked ? 0 : 10;
  // FIST leaves the loaded value on the stack: compared too (a unit that changes it on the load
  // under the precision control shows it there).
  const std::size_t st0Size = bits && !PopsStack(c.operation) && !unmasked && !empty ? 10 : 0;
  // The kind memory compares the whole block the result lies in (the bytes after it are guard
  // bytes) and the guard bytes before it; stack-registers the two registers below the operand
  // (the check's sentinels, or the zeros of a full stack), read back after it.
  const std::size_t comparedSize = memoryKind ? 16 : resultSize;
  // An unmasked case ends in the handler, before the registers below could be stored, so they are
  // left out there.
  const bool below = kind == TUnitKind::StackRegisters && !unmasked;
  std::uint8_t expected[16];
  // The same fill as `observed` starts with. After a 4-byte store the other 12 bytes must still be
  // 0xA5, which the kind memory checks by comparing all 16.
  std::memset(expected, 0xA5, sizeof expected);
  if (bits)
    std::memcpy(expected, &c.expected.stored, bits / 8);
  else {
    // Ten bytes in the order FSTPT writes them: significand, then sign and exponent.
    std::memcpy(expected, &c.expected.value.significand, 8);
    std::memcpy(expected + 8, &c.expected.value.signExponent, 2);
  }
  // Status word and tags with every exception masked: the flags, SF on a stack fault, TOP.
  const TLoadOutcome loaded = ModelLoad(c.operation, c.width, c.operand);
  // The sentinels take physical registers 7 and 6, and the operand goes to 5. An instruction that
  // pops leaves TOP at 6 and register 5 empty; otherwise TOP stays 5, and the tag is that of the
  // loaded value for FIST or of the result for the others.
  unsigned top = PopsStack(c.operation) ? 6 : 5;
  unsigned tag5 = PopsStack(c.operation) ? 3 : X87Tag(bits ? loaded.value : c.expected.value);
  std::uint16_t status = static_cast<std::uint16_t>(c.expected.flags | (c.staleFlags & 0x3F));
  std::uint16_t tags = TagWord(tag5);
  // 0x0040 is the stack fault flag. With the exception masked, FRNDINT puts the indefinite NaN
  // into the empty register, so register 5 gets that tag; after a store it stays empty.
  if (empty) {
    status |= 0x0040;
    tags = TagWord(c.operation == TX87Operation::Frndint ? X87Tag(RealIndefinite) : 3);
  }
  // Two sentinels and six zeros fill all eight registers and bring TOP to 0, so the next push
  // wraps to 7 and replaces the first sentinel with the indefinite NaN. 0x8555 says so: register 7
  // special (2), register 6 valid (0), registers 5 to 0 zero (1).
  if (full) {
    status |= 0x0040;
    top = 7;
    tags = 0x8555;
  }
  // TOP occupies bits 11-13: 5 adds 0x2800, 6 adds 0x3000 and 7 adds 0x3800.
  status = static_cast<std::uint16_t>(status | (top << 11));
  // The load's DE is the load's own group's: not compared after the other operations.
  const std::uint16_t loadOnly = UnitLoadFlagsOnly(c.operation, loaded);
  // 0x38FF covers the exception flags, the stack fault and summary bits, and TOP; C1 is added. C0,
  // C2, C3 and the busy bit are not compared.
  const std::uint16_t statusMask = static_cast<std::uint16_t>(0x38FF | X87C1) & static_cast<std::uint16_t>(~loadOnly);
  // One value serves both as the MXCSR loaded and the one expected afterwards, since x87
  // instructions do not change that register.
  const std::uint32_t mxcsr = c.mxcsr;

  std::string s = "# A self-checking reproducer made by the unit check: " + std::string(X87OperationName(c.operation)) +
                  " of the " + std::string(WidthTitle(c.width)) + " " + UnitOperandText(c.width, c.operand) +
                  ", kind " + std::string(UnitKindName(kind)) + " (" + c.source + ").\n";
  s += "# Build: cc repro.S -o repro (or with -m32). It runs the case, prints what it read and what the\n"
       "# hardware gives, and exits 1 where they differ, 0 where they agree.\n";
  if (ends)
    s += "# The check's work item " + std::string(kind == TUnitKind::Hung ? "did not end" : "crashed") + ": " +
         failed.detail +
         ". This runs one ordinary case of the group: exit 1 on a signal that ends it\n"
         "# or when it does not end within 10 s.\n";
  s += Prologue();
  // The subtractions align the stack to 16 for library calls: 8 + 32 + 8 = 48 bytes on x86-64 and
  // 4 + 16 + 12 = 32 on i386, return address included. Label 9 undoes them.
  s += R"asm(
        .globl  main
        .type   main, @function
main:
)asm" + std::string(SaveRegisters) +
       "#ifdef __x86_64__\n        sub     $8, %rsp\n#else\n" + PicBase('5') + "        sub     $12, %esp\n#endif\n";
  // The offsets of sa_flags follow from the C library's struct: the handler pointer (8 or 4 bytes)
  // and a 128-byte signal mask come first, giving 136 and 132. SA_SIGINFO is needed because the
  // handler reads si_code from its second argument.
  if (unmasked) {
    // SIGFPE caught by `on_sigfpe`, which compares and exits there.
    s += R"asm(#ifdef __x86_64__
        lea     on_sigfpe(%rip), %rax
        mov     %rax, action(%rip)
        movl    $4, action+136(%rip)         # SA_SIGINFO
        mov     $8, %edi
        lea     action(%rip), %rsi
        xor     %edx, %edx
        call    sigaction@PLT
#else
        lea     on_sigfpe@GOTOFF(%ebx), %eax
        mov     %eax, action@GOTOFF(%ebx)
        movl    $4, action@GOTOFF+132(%ebx)  # SA_SIGINFO
        push    $0
        lea     action@GOTOFF(%ebx), %eax
        push    %eax
        push    $8
        call    sigaction@PLT
        add     $12, %esp
#endif
)asm";
  }
  // The loop installs one handler for each number in fatal_signals until the terminating 0. Its
  // pointer sits in a callee-saved register, so it survives sigaction. The alarm is set last, when
  // SIGALRM already has its handler.
  if (ends) {
    // A signal that ends the case, or no end within 10 s: exit status 1 in on_fatal.
    s += R"asm(#ifdef __x86_64__
        lea     on_fatal(%rip), %rax
        mov     %rax, fatal_action(%rip)
        lea     fatal_signals(%rip), %rbp
7:      movl    (%rbp), %edi
        test    %edi, %edi
        jz      8f
        lea     fatal_action(%rip), %rsi
        xor     %edx, %edx
        call    sigaction@PLT
        add     $4, %rbp
        jmp     7b
8:      mov     $10, %edi
        call    alarm@PLT
#else
        lea     on_fatal@GOTOFF(%ebx), %eax
        mov     %eax, fatal_action@GOTOFF(%ebx)
        lea     fatal_signals@GOTOFF(%ebx), %esi
7:      mov     (%esi), %eax
        test    %eax, %eax
        jz      8f
        push    $0
        lea     fatal_action@GOTOFF(%ebx), %ecx
        push    %ecx
        push    %eax
        call    sigaction@PLT
        add     $12, %esp
        add     $4, %esi
        jmp     7b
8:      push    $10
        call    alarm@PLT
        add     $4, %esp
#endif
)asm";
  }
  // The library calls are over by now, so the unit starts from a known state: empty stack, TOP 0,
  // exceptions masked.
  s += "        fninit\n";
  // LDMXCSR would itself be an illegal instruction on a CPU without SSE.
  if (sse) s += "        ldmxcsr V(mxcsr)\n";
  // The order fixes the registers: sentinel0 goes to physical register 7, sentinel1 to 6, as
  // TagWord and below_expected assume.
  s += "        fldt    V(sentinel0)              # the check keeps pi and -e below the operand\n"
       "        fldt    V(sentinel1)\n";
  if (full) s += "        fldz\n        fldz\n        fldz\n        fldz\n        fldz\n        fldz\n";
  // FNSTENV masks the exceptions in the unit, so the case's control word is written into the image
  // at offset 0 and FLDENV loads it together with the flags. TOP and the tags come back as saved,
  // which keeps the sentinels in place.
  if (c.staleFlags)
    s += "        fnstenv V(environment)             # exception flags left set before the case\n"
         "        orw     $" +
         HexText(c.staleFlags, 4) +
         ", VO(environment, 4)\n"
         "        movw    V(control), %ax\n"
         "        movw    %ax, V(environment)\n"
         "        fldenv  V(environment)\n";
  else
    s += "        fldcw   V(control)\n";
  // The memory operands through a register: valgrind decodes an instruction it does not emulate
  // (FBSTP, FBLD) with a RIP-relative operand wrongly and aborts, where it gives SIGILL otherwise.
  if (empty)
    s += "        fldz                              # then an empty ST(0)\n        ffree   %st(0)\n";
  else
    s += "        LEA(operand, R(cx))\n        " +
         std::string(LoadsInteger(c.operation)          ? X87OperationMnemonic(c.operation)
                     : c.width == TSweepWidth::Extended ? "fldt"
                     : c.width == TSweepWidth::Double   ? "fldl"
                                                        : "flds") +
         "    (R(cx))\n";
  if (!load) {
    if (bits || StoresBcd(c.operation))
      s += "        LEA(observed, R(cx))\n        " + std::string(X87OperationMnemonic(c.operation)) + " (R(cx))\n";
    else
      s += "        frndint\n";
  }
  // Read at once and without waiting, before the stores below can change the flags.
  s += "        fnstsw  VO(observed, 16)\n";
  // The handler exits, so passing FWAIT means that no signal came: the program reports this and
  // returns 1, jumping over the comparison.
  if (unmasked)
    s += "        fwait                             # the unmasked exception is delivered here\n"
         "#ifdef __x86_64__\n"
         "        lea     no_signal(%rip), %rdi\n"
         "        call    puts@PLT\n"
         "#else\n"
         "        lea     no_signal@GOTOFF(%ebx), %eax\n"
         "        push    %eax\n"
         "        call    puts@PLT\n"
         "        add     $4, %esp\n"
         "#endif\n"
         "        mov     $1, %eax\n"
         "        jmp     9f\n";
  // FST has no 80-bit form, so the value is duplicated and the copy popped. The stack is as deep
  // afterwards as before.
  if (st0Size)
    s += "        fld     %st(0)                    # ST(0) left on the stack, read below\n"
         "        fstpt   VO(observed, 24)\n";
  // The tag word lies at offset 8 of the environment. It must be taken before the result is
  // popped, or register 5 would read as empty. FLDENV puts back the exception masks that FNSTENV
  // changed.
  s += "        fnstenv V(environment)\n"
       "        movw    VO(environment, 8), %ax\n"
       "        movw    %ax, VO(observed, 18)\n"
       "        fldenv  V(environment)\n";
  if (sse) s += "        stmxcsr VO(observed, 20)\n";
  if (!bits && !(PopsStack(c.operation))) s += "        fstpt   V(observed)               # ST(0)\n";
  // The value FIST keeps has to go first, or it would be read as the first sentinel. Other
  // operations have popped theirs by now, in the instruction itself or in the store of ST(0). The
  // sentinel pushed last then comes out first, to offset 0.
  if (below) {
    if (bits && !PopsStack(c.operation))
      s += "        fstp    %st(0)                    # the value FIST left, read above\n";
    s += "        fstpt   V(below)                  # the registers below the operand\n"
         "        fstpt   VO(below, 16)\n";
  }
  // All reading is done before the first call, since library code may change registers; FNINIT
  // empties the stack, as the calling convention requires.
  s += "        fninit\n" + ShowCalls("show", "observed", "expected");
  if (below) s += ShowCalls("show_below", "below", "below_expected");
  // compare's answer becomes main's return value. The path without a signal arrives at label 9
  // with 1 already in %eax.
  s += R"asm(        call    compare
        movzbl  %al, %eax
9:
#ifdef __x86_64__
        add     $8, %rsp
#else
        add     $12, %esp
#endif
)asm" + std::string(RestoreRegistersAndReturn);
  // si_code is the third int of siginfo, at offset 8. On i386 the pushed %ebx moves the second
  // argument to 12(%esp). The status, tag and MXCSR masks are 0 here, so compare judges the stored
  // bytes, and the signal code is ORed in afterwards. The handler exits because returning would
  // meet the same exception again.
  if (unmasked) {
    // In the handler: the signal's si_code and the destination as they are, against the hardware.
    s += R"asm(
on_sigfpe:
#ifdef __x86_64__
        push    %rbx
        mov     8(%rsi), %eax                # si_code
        mov     %eax, signal_code(%rip)
#else
        push    %ebx
)asm" + PicBase('6') +
         R"asm(        mov     12(%esp), %eax               # the siginfo
        mov     8(%eax), %eax
        mov     %eax, signal_code@GOTOFF(%ebx)
#endif
        fninit
#ifdef __x86_64__
        lea     signal_format(%rip), %rdi
        mov     signal_code(%rip), %esi
        mov     expected_code(%rip), %edx
        xor     %eax, %eax
        call    printf@PLT
)asm" + ShowCalls64("show", "observed", "expected") +
         R"asm(#else
        push    expected_code@GOTOFF(%ebx)
        push    signal_code@GOTOFF(%ebx)
        lea     signal_format@GOTOFF(%ebx), %eax
        push    %eax
        call    printf@PLT
        add     $12, %esp
)asm" + ShowCalls32("show", "observed", "expected") +
         R"asm(#endif
        call    compare
        mov     V(signal_code), %edx
        cmp     V(expected_code), %edx
        setne   %dl
        or      %dl, %al
        movzbl  %al, %eax
#ifdef __x86_64__
        mov     %eax, %edi
        call    exit@PLT
#else
        sub     $12, %esp
        push    %eax
        call    exit@PLT
#endif
)asm";
  }
  s += "\n        .data\n        .p2align 4\n";
  // All ten bytes are written for every width; a narrower load reads the first 4 or 8 of them,
  // which are the low ones.
  s += "operand:\n" + std::string("        .quad   ") + HexText(c.operand.bits, 16) + "\n        .short  " +
       HexText(c.operand.signExponent, 4) + "\n        .p2align 4\n";
  // The sentinels must equal X87ProbeSentinels, from which below_expected is filled.
  s += "sentinel0:\n        .quad   0xC90FDAA22168C235\n        .short  0x4000\n        .p2align 4\n";
  s += "sentinel1:\n        .quad   0xADF85458A2BB4A9A\n        .short  0xC000\n        .p2align 4\n";
  s += "control:\n        .short  " + HexText(c.controlWord, 4) + "\n";
  s += "        .p2align 2\nmxcsr:\n        .long   " + HexText(mxcsr, 8) + "\n";
  // Also the number of bytes show prints. It is 16 for the kind memory, otherwise the result's own
  // size, and 0 for an unmasked case that stores no integer.
  s += "result_size:\n        .long   " + std::to_string(comparedSize) + "\n";
  s += "guard_size:\n        .long   " + std::to_string(memoryKind ? 16 : 0) + "\n";
  // 26 is the first slot of 16 bytes plus the ten of the second register. The six bytes of padding
  // between them are zero in both blocks.
  s += "below_size:\n        .long   " + std::to_string(below ? 26 : 0) + "\n";
  s += "st0_size:\n        .long   " + std::to_string(st0Size) + "\n";
  s += "status_mask:\n        .short  " + HexText(unmasked ? 0 : statusMask, 4) + "\n";
  s += "tags_mask:\n        .short  " + HexText(unmasked ? 0 : 0xFFFF, 4) + "\n";
  // Without SSE the register is neither loaded nor stored, so the printed value means nothing and
  // is not compared.
  s += "mxcsr_mask:\n        .long   " + HexText(unmasked || !sse ? 0 : 0xFFFFFFFF, 8) + "\n";
  s += "signal_code:\n        .long   -1\n";
  s += "expected_code:\n        .long   " + std::to_string(unmasked ? SignalCode(c) : 0) + "\n";
  // Must stay directly before `observed`: a store that begins too low lands in these bytes. Being
  // 16 long on a 16-byte boundary, they also leave `observed` aligned.
  s += "        .p2align 4\n# Guard bytes before the result, which no store may write.\nguard_before:\n" +
       Bytes(std::array<std::uint8_t, 16>{0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5,
                                          0xA5, 0xA5, 0xA5}
                 .data(),
             16);
  // 40 bytes in the shared layout: 16 for the result, 2 + 2 for status and tags, 4 for MXCSR and
  // 16 for ST(0). A field added here has to be added to `expected` as well.
  s += "# What the unit reads: the result, then status word, tag word, MXCSR.\nobserved:\n" +
       Bytes(std::array<std::uint8_t, 16>{0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5,
                                          0xA5, 0xA5, 0xA5}
                 .data(),
             16) +
       "        .short  0, 0\n        .long   0\n        .zero   16\n";
  // FIST must leave the loaded value as it was, so that is what ST(0) is compared with; st0_size
  // is 0 where this does not apply.
  std::uint8_t st0[16] = {};
  std::memcpy(st0, &loaded.value.significand, 8);
  std::memcpy(st0 + 8, &loaded.value.signExponent, 2);
  s += "        .p2align 4\n# What the hardware gives.\nexpected:\n" + Bytes(expected, 16) + "        .short  " +
       HexText(status, 4) + ", " + HexText(tags, 4) + "\n        .long   " + HexText(mxcsr, 8) + "\n" + Bytes(st0, 16);
  // The registers below the operand as the check leaves them: its two sentinels (the one pushed
  // last first), or on a full stack two of the zeros.
  const TExtendedBits under[2] = {full ? TExtendedBits{} : X87ProbeSentinels[1],
                                  full ? TExtendedBits{} : X87ProbeSentinels[0]};
  // Starts as zeros so that the padding after each ten-byte register equals that of `below`.
  std::uint8_t belowBytes[32] = {};
  for (unsigned r = 0; r < 2; ++r) {
    std::memcpy(belowBytes + 16 * r, &under[r].significand, 8);
    std::memcpy(belowBytes + 16 * r + 8, &under[r].signExponent, 2);
  }
  s += "# The registers below the operand: as read, and as the hardware leaves them.\nbelow:\n        .zero   32\n";
  s += "below_expected:\n" + Bytes(belowBytes, 16) + Bytes(belowBytes + 16, 16);
  // 28 bytes is the size of the environment in its 32-bit protected-mode form, which 64-bit code
  // uses too.
  s += "environment:\n        .zero   28\n";
  s += "action:\n        .zero   160\n";
  s += "fatal_action:\n        .zero   160\n";
  // The final 0 ends the loop in main that installs the handlers.
  s += "fatal_signals:\n        .long   4, 7, 8, 11, 14, 0   # SIGILL, SIGBUS, SIGFPE, SIGSEGV, SIGALRM\n";
  // show builds one line from several of these: title_format ends in "0x" for the bytes to follow
  // directly, and state_format brings the newline. The argument order of each must match the
  // registers and pushes in the routines above.
  s += R"asm(title_format:
        .asciz  "%s: result 0x"
byte_format:
        .asciz  "%02x"
st0_format:
        .asciz  ", ST(0) 0x%04x%08x%08x"
state_format:
        .asciz  ", status word 0x%04x, tag word 0x%04x, MXCSR 0x%08x\n"
signal_format:
        .asciz  "SIGFPE with si_code %d (the hardware: %d)\n"
read_title:
        .asciz  "read    "
hardware_title:
        .asciz  "hardware"
no_signal:
        .asciz  "read: no SIGFPE (the hardware: SIGFPE)"
below_title_format:
        .asciz  "%s: registers below the operand"
register_format:
        .asciz  " 0x%04x%08x%08x"
line_end:
        .asciz  "\n"
fatal_format:
        .asciz  "read: signal %d ended the case (the hardware: it completes)\n"
hung_format:
        .asciz  "read: no end after 10 s (signal %d; the hardware: it completes at once)\n"
)asm";
  return s;
}
