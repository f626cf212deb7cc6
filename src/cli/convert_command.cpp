// convert: the probe for every width: one operand through the candidates of its width (or the
// routines --load names) and the reference, each integer with the flags it raised.
#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>

#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/usage_error.h"
#include "core/text_conversion.h"
#include "harness/probe/probe_views.h"

namespace {

// The width of the routines to run, when they have one (those --load names, say; the seven have
// three): a decimal operand is read at it.
std::optional<TSweepWidth> OneWidth(const std::vector<TRoutine>& routines) {
  std::optional<TSweepWidth> width;
  for (const TRoutine& routine : routines) {
    if (width && *width != routine.Width()) return std::nullopt;
    width = routine.Width();
  }
  return width;
}

}  // namespace

int RunConvert(const TConvertRequest& request, const TCandidateSet& candidates) {
  const std::optional<TSweepWidth> width = request.width ? WidthNamed(*request.width) : std::nullopt;
  const TProbeOperand operand = ReadProbeOperand(
      request.value, width, OneWidth(candidates.defaults).value_or(TSweepWidth::Extended), UserDecimalSeparator());
  TProbeRequest probe{operand, PrecisionCode(request.control.precision), RoundingCode(request.control.rounding), {}};
  for (const TRoutine& routine : candidates.defaults)
    if (routine.Width() == operand.width) probe.routines.push_back(routine);
  // The seven hold every width, so only routines named instead of them can miss it.
  if (probe.routines.empty())
    throw TUsageError("no routine to run takes " + WidthTitle(operand.width) + " values: --load named others");

  const TProbeRecord record = RunProbe(probe);
  std::cout << ProbeHeadLine(record) << '\n';
  for (const std::string& line : ProbeLines(record)) std::cout << line << '\n';
  for (const TProbeConversion& conversion : record.conversions)
    if (!conversion.outcome) ReportError(conversion.label + ": " + conversion.failure);
  std::cout.flush();
  return record.AllConverted() ? ExitPassed : ExitUnusable;
}

namespace {

class TConvertCommand : public TCommand {
 public:
  explicit TConvertCommand(CLI::App& parent)
      : command_(*parent.add_subcommand(
            "convert",
            "The probe, for every width: read VALUE at a width, convert it with every candidate of\n"
            "that width (or the routines --load names) and with the width's reference rounding,\n"
            "every exception masked, and print each integer with the flags it raised.")) {
    AddControlOptions(command_, control_);
    command_
        .add_option("--width", width_,
                    "The width VALUE is read at and whose routines run (default: the width of\n"
                    "VALUE's bits, else of the --load routines, else extended)")
        ->check(CLI::IsMember({"single", "double", "extended"}))
        ->type_name("single|double|extended");
    command_
        .add_option("VALUE", value_,
                    "Decimal text as the window's X field reads it (2.5, -1e18, \" 7 \", with the\n"
                    "locale's decimal separator), the bits as case files write them (0x and 8, 16\n"
                    "or 20 hex digits: 0x3F800000, 0x43E0000000000000, 0x3FFF8000000000000000),\n"
                    "or inf, -inf, nan, snan; put -- before a VALUE that starts with '-'")
        ->required();
  }

  CLI::App& Options() override { return command_; }
  bool RunsCandidates() const override { return true; }

  std::string OutputHelp() const override {
    return R"(Output of convert:
  A first line names the operand as the routines get it: its width, its bits and its
  shortest decimal text, and the control word. Then one line per converter: the label, a
  tab, the 64-bit integer, a tab, the flags it raised: "inexact" (the precision flag),
  "invalid" (for a value outside the 64-bit range, an infinity or a NaN, with the integer
  indefinite -9223372036854775808), or "none". A loaded routine that crashes or changes
  the x87 unit has no line; "<label>: <what happened>" goes to stderr. A text that is not
  a value reports "'<text>' is not a valid floating point value".)";
  }
  std::string ExamplesHelp() const override {
    return R"(Examples of convert:
  roundbench-cli convert 65541.7142857143
  roundbench-cli convert --rounding up 2.1
  roundbench-cli convert --width double 0.49999999999999994
  roundbench-cli convert 0x43E0000000000000
  roundbench-cli convert --width single -- -inf
  roundbench-cli convert --load examples/round_example.so:RoundSingleExample:single 2.5)";
  }

  int Run(const TCandidateSet& candidates) override { return RunConvert({value_, control_, width_}, candidates); }

 private:
  CLI::App& command_;
  TControlChoice control_ = StartupControlChoice();
  std::optional<std::string> width_;
  std::string value_;
};

}  // namespace

std::unique_ptr<TCommand> MakeConvertCommand(CLI::App& parent) {
  auto command = std::make_unique<TConvertCommand>(parent);
  SetCommandFooter(command->Options(), command->OutputHelp(), command->ExamplesHelp(), false);
  return command;
}
