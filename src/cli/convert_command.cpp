// convert: the window's probe for every Extended candidate, and the reference beside them.
#include <cstdio>
#include <iostream>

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
