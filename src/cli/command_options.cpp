#include "cli/command_options.h"

#include <CLI/CLI.hpp>

#include <string>

TControlOptions AddControlOptions(CLI::App& command, TControlChoice& control) {
  auto* precision = command
                        .add_option("--precision", control.precision,
                                    "x87 precision control (default: extended, the start-up setting)")
                        ->check(CLI::IsMember(SettingNames(PrecisionSettings)).description(""))
                        ->type_name("single|double|extended");
  auto* rounding = command
                       .add_option("--rounding", control.rounding,
                                   "x87 rounding control (default: nearest, the start-up setting)")
                       ->check(CLI::IsMember(SettingNames(RoundingSettings)).description(""))
                       ->type_name("nearest|down|up|truncate");
  return {precision, rounding};
}

void AddJsonFlag(CLI::App& command, bool& json) {
  command.add_flag("--json", json, "Print one JSON document with the same content instead of\nthe lines");
}

void SetCommandFooter(CLI::App& command, std::string_view output, std::string_view examples, bool showsProgress) {
  std::string footer(output);
  if (showsProgress) footer.append("\n  ").append(ProgressHelp);
  footer.append("\n\n").append(ExitStatusHelp).append("\n\n").append(examples);
  command.footer(footer);
}
