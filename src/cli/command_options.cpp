/*
 * Declares shared options on a CLI11 subcommand, bound to variables of the caller, which must
 * outlive the parsing. Some functions return the CLI::Option pointers, so that a caller can relate
 * further options to them. The report paths are checked by a separate call, since they are known
 * only once the command line has been parsed. The help footer is joined from a command's own texts
 * and the shared ones.
 */
#include "cli/command_options.h"

#include <CLI/CLI.hpp>

#include <string>

#include <sched.h>

#include "cli/commands.h"
#include "cli/declared_files.h"
#include "core/errors.h"
#include "harness/cases/testfloat_names.h"
#include "harness/report/output_file.h"

TControlOptions AddControlOptions(CLI::App& command, TControlChoice& control) {
  // IsMember's own description is emptied because CLI11 would show it in the help beside the list
  // that type_name already gives.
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
                name = *rounding;
                return {};
              },
              ""))
          ->type_name("nearest|down|up|truncate");
  return {precision, rounding};
}

// The upper bound is what a cpu_set_t can hold, not the number of CPUs present, so a number
// accepted here may still be one the process cannot run on. `cpu` stays empty when the option is
// not given.
CLI::Option* AddCpuOption(CLI::App& command, std::optional<int>& cpu, const std::string& description) {
  return RequireNumberIn(command.add_option("--cpu", cpu, description), 0, CPU_SETSIZE - 1)->type_name("N");
}

void AddJsonFlag(CLI::App& command, bool& json) {
  command.add_flag("--json", json, "Print one JSON document with the same content instead of\nthe lines");
}

std::pair<CLI::Option*, CLI::Option*> AddReportOptions(CLI::App& command, TReportFiles& files) {
  auto* html = WritesFile(command.add_option("--html", files.html,
                                             "Write one self-contained HTML page: box plots of the ratios to\n"
                                             "each width's baseline with the ranking's marks, then of the costs,\n"
                                             "the machine record and the results (checked before the run,\n"
                                             "written whole)"))
                   ->type_name("FILE");
  auto* svg = WritesFile(command.add_option(
                             "--svg", files.svg,
                             "Write the box plots alone as an SVG picture (checked before\nthe run, written whole)"))
                  ->type_name("FILE");
  return {html, svg};
}

// An option that was not given has an empty path and is skipped. The first path that fails ends
// the check, --html before --svg.
void CheckReportFiles(const TReportFiles& files) {
  std::vector<std::pair<std::string, std::string>> outputs;
  if (!files.html.empty()) outputs.emplace_back("--html", files.html);
  if (!files.svg.empty()) outputs.emplace_back("--svg", files.svg);
  for (const auto& [option, path] : outputs) {
    try {
      CheckWritable(path);
    } catch (const TWorkbenchError& error) {
      // CheckWritable is given the path alone, so the option is named here: a failing --svg path
      // is reported as "--svg: " and then the reason.
      throw TWorkbenchError(option + ": " + error.what());
    }
  }
}

void SetCommandFooter(CLI::App& command, std::string_view output, std::string_view examples, bool showsProgress) {
  std::string footer(output);
  // ProgressHelp's second line already begins with two spaces; the two added here indent its first
  // line to match.
  if (showsProgress) footer.append("\n  ").append(ProgressHelp);
  footer.append("\n\n").append(ExitStatusHelp).append("\n\n").append(examples);
  command.footer(footer);
}
