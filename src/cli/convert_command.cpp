// convert: the probe for every width: one operand through the candidates of its width (or the
// routines --load names) and the reference, each integer with the flags it raised.
#include <CLI/CLI.hpp>

#include <optional>

#include "cli/command.h"
#include "cli/help_texts.h"
#include "cli/option_kinds.h"
#include "cli/program.h"
#include "core/text_conversion.h"
#include "harness/probe/probe_views.h"

namespace {

const TCommandHelp ConvertHelp{"convert",
                               "the probe: a value through the routines of its width, with flags",
                               "The probe, for every width: read VALUE at a width, convert it with every candidate of\n"
                               "that width (or the routines --load names) and with the width's reference rounding,\n"
                               "every exception masked, and print each integer with the flags it raised.",
                               std::string(ConvertOutputHelp),
                               std::string(ConvertExamplesHelp),
                               false,
                               true};

// The options are bound to the members by reference, so the object has to stay in place from its
// construction until Run has read them. Parsing only fills the members; every decision that
// depends on several of them together waits for Run.
class TConvertCommand : public TCommand {
 public:
  explicit TConvertCommand(CLI::App& parent) : TCommand(parent, ConvertHelp) {
    AddControlOptions(command_, control_);
    AddChoiceOption(command_, "--width", width_, {"single", "double", "extended"},
                    "The width VALUE is read at and whose routines run (default: the width of\n"
                    "VALUE's bits, else of the --load routines, else extended)");
    // VALUE is kept as plain text here, because how it is to be read depends on --width and the
    // --load routines, which are known only once the whole command line is parsed.
    command_
        .add_option("VALUE", value_,
                    "Decimal text as the window's X field reads it (2.5, -1e18, \" 7 \", with the\n"
                    "locale's decimal separator), the bits as case files write them (0x and 8, 16\n"
                    "or 20 hex digits: 0x3F800000, 0x43E0000000000000, 0x3FFF8000000000000000),\n"
                    "or inf, -inf, nan, snan; put -- before a VALUE that starts with '-'")
        ->required();
  }

  int Run(const TRoutineSet& candidates) override {
    // Without --width, width_ is empty and nullopt goes on, which leaves the width to be worked
    // out from VALUE's bits or the routines. Passing a default width here would hide that the user
    // chose none.
    const TProbeRequest probe = ProbeRequestFor(value_, width_ ? WidthNamed(*width_) : std::nullopt, control_,
                                                candidates.defaults, UserDecimalSeparator());
    // The seven hold every width, so only routines named instead of them can miss it.
    if (probe.routines.empty())
      throw TWorkbenchError("no routine to run takes " + WidthTitle(probe.operand.width) +
                            " values: --load named others");
    const TProbeRecord record = RunProbe(probe);
    PrintLines(ProbeLines(record));
    // A routine without an outcome does not stop the others: the lines of the whole record come
    // first on standard output, then one error for each failure.
    for (const TProbeConversion& conversion : record.conversions)
      if (!conversion.outcome) ReportError(conversion.label + ": " + conversion.failure);
    // The integers are not compared here, so routines that give different results still end in
    // status 0; one conversion without an outcome is enough for status 2.
    return record.AllConverted() ? ExitPassed : ExitUnusable;
  }

 private:
  // The initialiser runs before the constructor's body, so the control options are bound to a
  // choice that already holds the startup values.
  TControlChoice control_ = StartupControlChoice();
  std::optional<std::string> width_;
  std::string value_;
};

}  // namespace

std::unique_ptr<TCommand> MakeConvertCommand(CLI::App& parent) { return std::make_unique<TConvertCommand>(parent); }
