/*
 * Declares the precision and rounding options on a subcommand, and sets up what a command starts
 * with: its subcommand under the parent and a help footer joined from its own and the shared
 * texts.
 */
#include "cli/command.h"

#include <CLI/CLI.hpp>

#include <string>

#include "harness/cases/testfloat_names.h"

TControlOptions AddControlOptions(CLI::App& command, TControlChoice& control) {
  auto* precision = command
                        .add_option("--precision", control.precision,
                                    "x87 precision control (default: extended, the start-up setting)")
                        ->check(CLI::IsMember(SettingNames(PrecisionSettings)).description(""))
                        ->type_name("single|double|extended");
  auto* rounding =
      command
          .add_option("--rounding", control.rounding,
                      "x87 rounding control (default: nearest, the start-up setting);\n"
                      "TestFloat's names near_even, min, max, minMag are taken too")
          ->transform(CLI::Validator(
              [](std::string& name) -> std::string {
                const auto rounding = RoundingControlName(name);
                if (!rounding)
                  return name + " not in {nearest,down,up,truncate} (nor TestFloat's near_even, min, max, minMag)";
                // Rewritten in place, so `control.rounding` receives the name RoundingControlName
                // returned, not the text typed; the empty string returned next tells CLI11 that
                // the value is accepted.
                name = *rounding;
                return {};
              },
              ""))
          ->type_name("nearest|down|up|truncate");
  return {precision, rounding};
}

// command_ is declared before help_ in the class, so add_subcommand reads `help` before it is
// moved from; the body must use help_.
TCommand::TCommand(CLI::App& parent, TCommandHelp help)
    : command_(*parent.add_subcommand(help.name, help.description)), help_(std::move(help)) {
  std::string footer(help_.output);
  if (help_.showsProgress) footer.append("\n  ").append(ProgressHelp);
  footer.append("\n\n").append(ExitStatusHelp).append("\n\n").append(help_.examples);
  command_.footer(footer);
}
