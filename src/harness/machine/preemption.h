// Whether the scheduler took the CPU from this thread: on a shared machine a trial of a few
// milliseconds that was preempted measures the other process as much as the code, by a factor
// of several. The kernel counts every involuntary context switch of a thread.
#pragma once

// The calling thread's involuntary context switches so far (getrusage, RUSAGE_THREAD).
long InvoluntarySwitches();
