/*
 * Renders one probe record as text. The head line gives the operand's bits and value and the
 * control settings, and each conversion with an outcome then adds its integer and the text of its
 * flags.
 */
#include "harness/probe/probe_views.h"

#include "core/control_settings.h"
#include "core/report_line.h"
#include "core/text_conversion.h"
#include "harness/cases/case_text.h"

namespace {

std::string ProbeHeadLine(const TProbeRecord& record) {
  const TProbeOperand& operand = record.operand;
  return WidthTitle(operand.width) + " " + OperandBitsText(operand.width, operand.operand) + " (" +
         OperandText(operand.width, operand.operand) + ") under " + PrecisionName(record.precision) + "/" +
         RoundingName(record.rounding) + ", every exception masked:";
}

}  // namespace

std::string ProbeFlagsText(const TStoreOutcome& outcome) {
  // The pair is tested first, since a test of one flag alone would hide the other.
  if (outcome.invalid && outcome.inexact) return "invalid inexact";
  if (outcome.invalid) return "invalid";
  return outcome.inexact ? "inexact" : "none";
}

std::vector<std::string> ProbeLines(const TProbeRecord& record) {
  std::vector<std::string> lines{ProbeHeadLine(record)};
  // Conversions keep the record's order, and one without an outcome is skipped, so the result
  // still has the head line when none succeeded.
  for (const TProbeConversion& conversion : record.conversions)
    if (conversion.outcome)
      lines.push_back(ReportLine(conversion.label,
                                 Int64ToText(conversion.outcome->result) + "\t" + ProbeFlagsText(*conversion.outcome)));
  return lines;
}
