// The unit check's examples as roundbench-unit gives them.
#include <string>
#include <string_view>

#include "cli/help_texts.h"
#include "cli/unit_options.h"

std::string UnitExamples(std::string_view program) {
  // The text is roundbench-cli's; roundbench-unit's examples start with its own name.
  const std::string_view command = "roundbench-cli unit";
  std::string examples(UnitExamplesHelp);
  for (std::size_t at = examples.find(command); at != std::string::npos;
       at = examples.find(command, at + program.size()))
    examples.replace(at, command.size(), program);
  return examples;
}
