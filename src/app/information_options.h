// The window program's own options, answered before the application object or the window
// exists, so they work without a display: --version and --help print and end the process.
#pragma once

#include <optional>

// The exit status when an argument is --version, -h or --help (the first of them counts):
// 0 once the text is on stdout, 2 when stdout cannot take it. None otherwise; the arguments
// then go to Qt.
std::optional<int> AnswerInformationOption(int argc, char** argv);
