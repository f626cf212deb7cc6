/*
 * Estimates the time left from the mean time of the finished parts: 10 s for 2 of 6 leaves 10 / 2
 * * 4 = 20 s.
 */
#include "harness/progress.h"

#include <cstdio>

std::string TimeLeftText(std::chrono::steady_clock::duration elapsed, std::size_t done, std::size_t all) {
  // Keeps the division from zero and the unsigned all - done from wrapping.
  if (done == 0 || done >= all) return "";
  const double left =
      std::chrono::duration<double>(elapsed).count() / static_cast<double>(done) * static_cast<double>(all - done);
  char text[48];
  std::snprintf(text, sizeof text, ", about %.0f s left", left);
  return text;
}
