/*
 * Walks the arguments in order from index 1 and stops at the first match, so later arguments are
 * not looked at. Print writes the chosen text and its return value becomes the exit status; with
 * no match nothing is written and the caller gets nullopt.
 */
#include "app/information_options.h"

#include <cstdio>
#include <string_view>

#include "core/version.h"

namespace {

constexpr const char* Help = R"(roundbench: the x87 rounding workbench window. Validate and time seven hand-written x87
routines that round an Extended, a Double or a Single value to a 64-bit integer, against the
processor's own rounding, under the precision control and rounding mode you pick.
Usage: roundbench [OPTIONS] [Qt options]

Options:
  -h,--help                   Print this help message and exit
  --version                   Print the version and exit

Any other argument goes to Qt, e.g. -platform offscreen or -display :1.
roundbench-cli does the same validations and benchmarks from a terminal.

Exit status:
  0  the window was closed, or the help or the version was printed
  1  no usable display
  2  the help or the version could not be written to stdout
)";

int Print(const char* text) {
  // The flush belongs to the test: stdout may be buffered, so a full disk may show only here and
  // not in fputs.
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fputs("roundbench: cannot write the output to stdout\n", stderr);
  return 2;
}

}  // namespace

std::optional<int> AnswerInformationOption(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version") {
      char line[64];
      std::snprintf(line, sizeof line, "roundbench %s\n", RoundbenchVersion);
      return Print(line);
    }
    if (argument == "-h" || argument == "--help") return Print(Help);
  }
  return std::nullopt;
}
