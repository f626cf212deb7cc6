#include "cli/progress_line.h"

#include <cstdio>
#include <iostream>

#include <unistd.h>

namespace {
bool silenced = false;
}  // namespace

TProgressLine::TProgressLine(bool alsoStdout)
    : enabled_(!silenced && isatty(STDERR_FILENO) == 1 && (!alsoStdout || isatty(STDOUT_FILENO) == 1)) {}

void TProgressLine::Silence() { silenced = true; }

void TProgressLine::Show(std::string_view text) {
  if (!enabled_) return;
  std::cout.flush();
  // Carriage return, the text, then erase what a longer earlier line left behind.
  std::fprintf(stderr, "\r%.*s\033[K", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
  shown_ = true;
}

void TProgressLine::Clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}
