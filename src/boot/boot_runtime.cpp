// What the check's C++ needs of a C and C++ library with no operating system beneath it: memory
// (a heap between the end of the image and the end of the memory the loader reports, in blocks
// of a power of two each, reused through one free list per size), the string functions the
// compiler calls, operator new and delete, and the hooks of the C++ run-time. The rest of the
// C++ library (std::string, std::vector, std::to_string ...) is the toolchain's own libstdc++,
// linked statically; it reaches the operating system only through what is defined here.
//
// A C++ exception is never unwound: the image has no error to recover from once the check has
// started, so a throw ends it with the error's message and the status "could not run", the
// library's own (std::length_error ...) as the workbench's: a command line or known-failures
// file the image cannot read ends it so.
#include "boot/boot_runtime.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <typeinfo>

#include "boot/console.h"
#include "boot/machine_exit.h"
#include "core/errors.h"

extern "C" char __image_end[];
extern "C" void (*__init_array_start[])();
extern "C" void (*__init_array_end[])();

namespace {

// Blocks of 2^k bytes, k from MinClass; the size class lives in the 16 bytes before the block, so
// blocks stay 16-byte aligned.
constexpr unsigned MinClass = 5, ClassCount = 32;
constexpr std::size_t HeaderSize = 16;
struct TFreeBlock {
  TFreeBlock* next;
};
TFreeBlock* freeLists[ClassCount] = {};
std::uintptr_t heapNext = 0, heapEnd = 0;

unsigned SizeClass(std::size_t size) {
  unsigned k = MinClass;
  while ((std::size_t{1} << k) < size + HeaderSize) ++k;
  return k;
}

[[noreturn]] void Fail(const char* what) {
  ConsoleWrite("roundbench-unit: ");
  ConsoleWrite(what);
  ConsoleWrite("\n");
  BootExit(TBootStatus::Unusable);
}

void* Allocate(std::size_t size) {
  const unsigned k = SizeClass(size);
  if (k >= ClassCount) Fail("out of memory");
  if (TFreeBlock* block = freeLists[k]) {
    freeLists[k] = block->next;
    return block;
  }
  const std::size_t bytes = std::size_t{1} << k;
  if (heapEnd - heapNext < bytes) Fail("out of memory");
  auto* header = reinterpret_cast<std::uint32_t*>(heapNext);
  *header = k;
  heapNext += bytes;
  return header + HeaderSize / sizeof(std::uint32_t);
}

void Release(void* pointer) {
  if (!pointer) return;
  const unsigned k = *(static_cast<std::uint32_t*>(pointer) - HeaderSize / sizeof(std::uint32_t));
  auto* block = static_cast<TFreeBlock*>(pointer);
  block->next = freeLists[k];
  freeLists[k] = block;
}

}  // namespace

void StartRuntime(std::uintptr_t heapStart, std::uintptr_t memoryEnd) {
  const auto imageEnd = reinterpret_cast<std::uintptr_t>(__image_end);
  heapNext = ((heapStart > imageEnd ? heapStart : imageEnd) + 15) & ~std::uintptr_t{15};
  heapEnd = memoryEnd > heapNext ? memoryEnd : heapNext;
  for (auto* constructor = __init_array_start; constructor != __init_array_end; ++constructor) (*constructor)();
}

extern "C" {

void* memcpy(void* destination, const void* source, std::size_t size) {
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(size) : : "memory");
  return destination;
}

void* memmove(void* destination, const void* source, std::size_t size) {
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  if (d <= s || d >= s + size) return memcpy(destination, source, size);
  // Overlapping with the destination above: copy from the end down.
  d += size - 1;
  s += size - 1;
  asm volatile("std; rep movsb; cld" : "+D"(d), "+S"(s), "+c"(size) : : "memory");
  return destination;
}

void* memset(void* destination, int value, std::size_t size) {
  auto* d = static_cast<unsigned char*>(destination);
  asm volatile("rep stosb" : "+D"(d), "+c"(size) : "a"(value) : "memory");
  return destination;
}

int memcmp(const void* a, const void* b, std::size_t size) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < size; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

void* memchr(const void* text, int c, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(text);
  for (std::size_t i = 0; i < size; ++i)
    if (p[i] == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p + i);
  return nullptr;
}

int strcmp(const char* a, const char* b) {
  for (; *a && *a == *b; ++a, ++b) {
  }
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

// The text of an errno value, for the C++ library's error categories: the image has no errno.
char* strerror(int) { return const_cast<char*>("an error of the system"); }

// The C++ library's messages, untranslated.
char* gettext(const char* message) { return const_cast<char*>(message); }

// One processor and no threads: the C++ library may skip its atomic reference counts.
char __libc_single_threaded = 1;

std::size_t strlen(const char* text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

void* malloc(std::size_t size) { return Allocate(size); }
void free(void* pointer) { Release(pointer); }
void* calloc(std::size_t count, std::size_t size) {
  void* p = Allocate(count * size);
  return memset(p, 0, count * size);
}
void* realloc(void* pointer, std::size_t size) {
  if (!pointer) return Allocate(size);
  const unsigned k = *(static_cast<std::uint32_t*>(pointer) - HeaderSize / sizeof(std::uint32_t));
  if (size + HeaderSize <= (std::size_t{1} << k)) return pointer;
  void* fresh = Allocate(size);
  memcpy(fresh, pointer, (std::size_t{1} << k) - HeaderSize);
  Release(pointer);
  return fresh;
}

[[noreturn]] void abort() { Fail("aborted"); }

// Static objects' destructors: the image never returns, so they never run.
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void* __dso_handle = nullptr;
[[noreturn]] void __cxa_pure_virtual() { Fail("a pure virtual function was called"); }
// Function-local statics: one processor and no threads, so a flag suffices.
int __cxa_guard_acquire(std::uint64_t* guard) { return *reinterpret_cast<std::uint8_t*>(guard) == 0; }
void __cxa_guard_release(std::uint64_t* guard) { *reinterpret_cast<std::uint8_t*>(guard) = 1; }
void __cxa_guard_abort(std::uint64_t*) {}
[[noreturn]] void __stack_chk_fail() { Fail("stack smashed"); }

// A throw ends the image with the error's message: the workbench's errors carry what the user
// reads; anything else is reported by its type.
void* __cxa_allocate_exception(std::size_t size) { return Allocate(size); }
[[noreturn]] void __cxa_throw(void* object, std::type_info* type, void (*)(void*)) {
  // The test a catch clause makes: is the thrown type a std::exception?
  void* adjusted = object;
  if (typeid(std::exception).__do_catch(type, &adjusted, 1)) Fail(static_cast<std::exception*>(adjusted)->what());
  ConsoleWrite("roundbench-unit: an error of type ");
  ConsoleWrite(type->name());
  Fail(" was raised");
}
void __cxa_free_exception(void* object) { Release(object); }
[[noreturn]] void __cxa_rethrow() { Fail("an error was raised again"); }
// What catching and unwinding need: never reached, as nothing is thrown that returns.
void* __cxa_begin_catch(void* object) { return object; }
void __cxa_end_catch() {}
void* __cxa_get_exception_ptr(void* object) { return object; }
[[noreturn]] void __cxa_call_unexpected(void*) { Fail("an unexpected error"); }
int __gxx_personality_v0() { return 0; }
[[noreturn]] void _Unwind_Resume() { Fail("an error was unwound"); }

}  // extern "C"

namespace std {
bool uncaught_exception() noexcept { return false; }
int uncaught_exceptions() noexcept { return 0; }
}  // namespace std

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete(void* pointer, std::align_val_t) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept { Release(pointer); }
