// A one-line progress display on stderr, shown only when stderr is a terminal, so that pipes,
// files and scripts never see it; for the timed commands, only when stdout is one too, so that
// nothing of it accompanies results a script collects.
#pragma once

#include <string>
#include <string_view>

#include "harness/progress.h"

class TProgressLine {
 public:
  // Enabled when stderr is a terminal, and stdout too with `alsoStdout`, unless silenced.
  explicit TProgressLine(bool alsoStdout = false);
  // -q: no progress line for the rest of the process.
  static void Silence();
  ~TProgressLine() { Clear(); }
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  // Replaces the line with `text`. Called before a run starts, never inside one.
  void Show(std::string_view text);
  // Erases the line, so that a result written to the same terminal starts on a clean line.
  void Clear();
  // Show and Clear as a part's progress report (an empty step clears).
  TProgressReport Report() {
    return [this](const std::string& step) { step.empty() ? Clear() : Show(step); };
  }

 private:
  bool enabled_;
  bool shown_ = false;
};
