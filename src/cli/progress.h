// A one-line progress display on stderr, shown only when stderr is a terminal, so that pipes,
// files and scripts never see it; for the timed commands, only when stdout is one too, so that
// nothing of it accompanies results a script collects.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

class TProgress {
 public:
  // Enabled when stderr is a terminal, and stdout too with `alsoStdout`.
  explicit TProgress(bool alsoStdout = false);
  ~TProgress() { Clear(); }
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  // Replaces the line with `text`. Called before a run starts, never inside one.
  void Show(std::string_view text);
  // Erases the line, so that a result written to the same terminal starts on a clean line.
  void Clear();

 private:
  bool enabled_;
  bool shown_ = false;
};

// ", about N s left" after `done` of `all` equal parts took `elapsed`; empty before the first.
std::string TimeLeftText(std::chrono::steady_clock::duration elapsed, std::size_t done, std::size_t all);
