// convert: the window's probe for every Extended candidate, and the reference beside them.
#include <CLI/CLI.hpp>

#include <iostream>

#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "core/candidates.h"
#include "core/errors.h"
#include "core/report_line.h"
#include "core/text_conversion.h"
#include "core/x87_fault.h"

namespace {

// One line label, tab, integer on stdout, or the fault's message on stderr. False on a fault.
template <typename Round>
bool ConvertLine(std::string_view label, Round round) {
  try {
    const std::int64_t result = round();
    std::cout << ReportLine(label, Int64ToText(result)) << '\n';
    return true;
  } catch (const TX87FaultError& fault) {
    ReportError(std::string(label) + ": " + fault.what());
    return false;
  }
}

}  // namespace

int RunConvert(const TConvertRequest& request) {
  ApplyControlChoice(request.control);
  // A rejected text throws the window's message, reported by the caller.
  const long double value = TextToExtended(request.value, UserDecimalSeparator());

  bool allConverted = true;
  for (std::size_t i = 0; i < ExtendedCandidates.size(); ++i) {
    // Through the slot, as the window's probe calls the selected candidate.
    InstallExtendedFunction(static_cast<int>(i));
    allConverted &= ConvertLine(ExtendedCandidates[i].label,
                                [&] { return RoundChecked(RoundExtendedFunction, value); });
  }
  allConverted &= ConvertLine(ReferenceExtendedLabel, [&] {
    const std::int64_t result = ReferenceRoundExtended(value);
    // The reference's FWAIT has raised any fault already; the handler recorded it.
    RaiseRecordedX87Fault();
    return result;
  });
  std::cout.flush();
  return allConverted ? ExitPassed : ExitUnusable;
}

namespace {

class TConvertCommand : public TCommand {
 public:
  explicit TConvertCommand(CLI::App& parent)
      : command_(*parent.add_subcommand(
            "convert",
            "The probe: read VALUE as the window reads its X field, convert it with every Extended\n"
            "candidate and with the reference rounding (RoundExtendedRTL), one line each. A VALUE\n"
            "outside the 64-bit integer range is an error \"Invalid floating point operation\".")) {
    AddControlOptions(command_, control_);
    command_
        .add_option("VALUE", value_,
                    "Decimal text, e.g. 2.5, -1e18 or \" 7 \", with the locale's decimal\n"
                    "separator; put -- before a VALUE that starts with '-' and a letter")
        ->required();
  }

  CLI::App& Options() override { return command_; }
  bool RunsCandidates() const override { return false; }

  std::string OutputHelp() const override {
    return R"(Output of convert:
  One line per converter: the label, a tab, the 64-bit integer. A converter whose integer
  store faults reports "<label>: Invalid floating point operation" on stderr instead; a text
  that the conversion rejects reports "'<text>' is not a valid floating point value".)";
  }
  std::string ExamplesHelp() const override {
    return R"(Examples of convert:
  roundbench-cli convert 65541.7142857143
  roundbench-cli convert --rounding up 2.1
  roundbench-cli convert -- -1e18)";
  }

  int Run(const TCandidateSet&) override { return RunConvert({value_, control_}); }

 private:
  CLI::App& command_;
  TControlChoice control_ = StartupControlChoice();
  std::string value_;
};

}  // namespace

std::unique_ptr<TCommand> MakeConvertCommand(CLI::App& parent) {
  auto command = std::make_unique<TConvertCommand>(parent);
  SetCommandFooter(command->Options(), command->OutputHelp(), command->ExamplesHelp(), false);
  return command;
}
