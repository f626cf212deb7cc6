// The image's run-time library (boot_runtime.cpp): the heap and the static constructors.
#pragma once

#include <cstddef>
#include <cstdint>

// The heap runs from the end of the image, or `heapStart` where that lies above it (past what the
// loader left there), to `memoryEnd`; then the static constructors run.
void StartRuntime(std::uintptr_t heapStart, std::uintptr_t memoryEnd);
