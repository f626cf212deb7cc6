// How a part says what it starts next ("validate 3/7: RoundDoubleIbis under double/up"), so that
// a front end can show it: called before each unit of work, never inside one, and with an empty
// step when the work is done and the display is to be cleared (work in a child process clears
// its own). An empty function: nothing is shown.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

using TProgressReport = std::function<void(const std::string& step)>;

// ", about N s left" after `done` of `all` equal parts took `elapsed`; empty before the first.
std::string TimeLeftText(std::chrono::steady_clock::duration elapsed, std::size_t done, std::size_t all);
