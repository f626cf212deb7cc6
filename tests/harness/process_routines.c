/* Loaded routines that misbehave in the process rather than in the x87 unit: each rounds right
 * (one FLD and one FISTP under the loaded control word) and, on its first call in a process,
 *
 *   RoundSingleWrites            writes a line to file descriptor 1 with write(2);
 *   RoundDoublePrints            prints a line with printf, into stdio's buffer of stdout;
 *   RoundSingleForksBusy         forks a copy of the process that loops for ever;
 *   RoundSingleForksAndReturns   forks, and both processes return from the routine;
 *   RoundSingleLeavesSleeper     forks a copy that leaves the process group and the session
 *                                (setsid), forks a sleeper and ends, so that the sleeper's
 *                                parent is gone and its group is not the run's;
 *   RoundDoubleLeavesSleeper     the same at Double. */
#include <stdio.h>
#include <unistd.h>

static long long StoreSingle(float x) {
  long long result;
  __asm__ volatile("flds %1\n\tfistpll %0" : "=m"(result) : "m"(x));
  return result;
}

static long long StoreDouble(double x) {
  long long result;
  __asm__ volatile("fldl %1\n\tfistpll %0" : "=m"(result) : "m"(x));
  return result;
}

static int Called = 0;

long long RoundSingleWrites(float x) {
  if (!Called++) {
    static const char line[] = "routine output\n";
    if (write(1, line, sizeof line - 1) < 0) return 0;
  }
  return StoreSingle(x);
}

long long RoundDoublePrints(double x) {
  if (!Called++) printf("routine output\n");
  return StoreDouble(x);
}

long long RoundSingleForksBusy(float x) {
  if (!Called++ && fork() == 0)
    for (volatile int spin = 0;; ++spin) {
    }
  return StoreSingle(x);
}

long long RoundSingleForksAndReturns(float x) {
  if (!Called++) fork();
  return StoreSingle(x);
}

static void LeaveSleeper(void) {
  if (fork() == 0) {
    setsid();
    if (fork() == 0)
      for (;;) pause();
    _exit(0);
  }
}

long long RoundSingleLeavesSleeper(float x) {
  if (!Called++) LeaveSleeper();
  return StoreSingle(x);
}

long long RoundDoubleLeavesSleeper(double x) {
  if (!Called++) LeaveSleeper();
  return StoreDouble(x);
}
