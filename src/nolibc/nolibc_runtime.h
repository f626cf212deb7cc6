// What the program puts beneath the image's run-time (boot/boot_runtime.cpp) on Linux: the heap
// from mmap, the console as the standard error, the way out as exit_group.
#pragma once

#include <string_view>

inline constexpr int UnusableStatus = 2;      // the programs' "could not run" (cli/exit_status.h)
inline constexpr int ChildErrorStatus = 124;  // a work item's child that could not run
// The status an error ends the process with (BootExit(TBootStatus::Unusable)).
extern int unusableStatus;

// Writes all of `text` to the standard output.
void WriteOut(std::string_view text);
