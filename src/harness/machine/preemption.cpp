/*
 * Reads a running total for the calling thread, so an interval needs two readings on that thread.
 */
#include "harness/machine/preemption.h"

#include <sys/resource.h>

long InvoluntarySwitches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nivcsw;
}
