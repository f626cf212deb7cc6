// roundbench-cli --help: the commands one line each and where to read more, on one screen.
// --help-all prints the whole text (every command's options, outputs and examples) instead.
#pragma once

#include <string>

namespace CLI {
class App;
}

// The summary of `app`, whose subcommands are the commands, in their order.
std::string TopLevelHelp(const CLI::App& app);
