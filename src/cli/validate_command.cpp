// validate: each candidate's width verdict (geometric sweep, then integer sweep) under one or all
// twelve control words, reported as the window reports it.
#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/progress.h"
#include "core/report_line.h"
#include "core/text_conversion.h"
#include "harness/validation.h"

namespace {

// Enough significant digits to tell every value of the width apart.
std::string DecimalText(TSweepWidth width, const TSweepValue& v) {
  char text[64];
  switch (width) {
    case TSweepWidth::Extended: std::snprintf(text, sizeof text, "%.21Lg", v.value); break;
    case TSweepWidth::Double: std::snprintf(text, sizeof text, "%.17g", static_cast<double>(v.value)); break;
    case TSweepWidth::Single: std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v.value)); break;
  }
  return text;
}

// The value's bit pattern at its width: Extended sign and exponent, then significand.
std::string BitsText(TSweepWidth width, const TSweepValue& v) {
  char text[32];
  switch (width) {
    case TSweepWidth::Extended:
      std::snprintf(text, sizeof text, "0x%04X%016" PRIX64, static_cast<unsigned>(v.signExponent), v.bits);
      break;
    case TSweepWidth::Double: std::snprintf(text, sizeof text, "0x%016" PRIX64, v.bits); break;
    case TSweepWidth::Single: std::snprintf(text, sizeof text, "0x%08" PRIX64, v.bits); break;
  }
  return text;
}

struct TValidation {
  const TControlChoice* control;
  const TCliCandidate* candidate;
  TWidthReport report;
  std::string reportLine;
};

std::string ControlColumn(const TControlChoice& control) { return control.precision + "/" + control.rounding; }

std::string SweepDetail(std::string_view name, TSweepWidth width, const std::optional<TSweepReport>& sweep) {
  std::string text = "  " + std::string(name) + " sweep: ";
  if (!sweep) return text + "not run (the geometric sweep failed)";
  text += std::to_string(sweep->valuesTested) + " values tested";
  if (!sweep->disagreement) return text + ", all agreed";
  const TDisagreement& d = *sweep->disagreement;
  return text + "; first disagreement at " + (d.negation ? "the negation of value " : "value ") +
         std::to_string(sweep->valuesTested) + ": " + DecimalText(width, d.argument) + " (bits " +
         BitsText(width, d.argument) + "), reference " + Int64ToText(d.reference) + ", candidate " +
         Int64ToText(d.candidate);
}

void PrintLines(const TValidateRequest& request, const TValidation& v) {
  if (request.matrix) std::cout << ControlColumn(*v.control) << '\t';
  std::cout << v.reportLine << '\n';
  if (request.verbose) {
    const TSweepWidth width = v.candidate->Width();
    std::cout << SweepDetail("geometric", width, v.report.geometric) << '\n'
              << SweepDetail("integer", width, v.report.integers) << '\n';
  }
  std::cout.flush();
}

nlohmann::ordered_json SweepJson(TSweepWidth width, const std::optional<TSweepReport>& sweep) {
  if (!sweep) return nullptr;
  nlohmann::ordered_json json{{"valuesTested", sweep->valuesTested}, {"passed", sweep->Passed()}, {"disagreement", nullptr}};
  if (const auto& d = sweep->disagreement) {
    json["disagreement"] = {{"value", DecimalText(width, d->argument)},
                            {"bits", BitsText(width, d->argument)},
                            {"negation", d->negation},
                            {"reference", d->reference},
                            {"candidate", d->candidate}};
  }
  return json;
}

nlohmann::ordered_json ValidationJson(const TValidation& v) {
  const TSweepWidth width = v.candidate->Width();
  return {{"label", v.candidate->label},
          {"width", WidthName(v.candidate->Width())},
          {"precision", v.control->precision},
          {"rounding", v.control->rounding},
          {"verdict", VerdictText(v.report.Passed())},
          {"reportLine", v.reportLine},
          {"geometric", SweepJson(width, v.report.geometric)},
          {"integers", SweepJson(width, v.report.integers)}};
}

}  // namespace

int RunValidate(const TValidateRequest& request) {
  TProgress progress;
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  bool allPassed = true;
  const std::size_t total = request.controls.size() * request.candidates.size();
  std::size_t done = 0;
  for (const TControlChoice& control : request.controls) {
    ApplyControlChoice(control);
    for (const TCliCandidate& candidate : request.candidates) {
      progress.Show("validate " + std::to_string(++done) + "/" + std::to_string(total) + ": " +
                    candidate.label + " under " + ControlColumn(control));
      InstallCandidate(candidate);
      TValidation v{&control, &candidate, ValidateWidth(candidate.Width()), {}};
      v.reportLine = ReportLine(candidate.label, VerdictText(v.report.Passed()));
      allPassed &= v.report.Passed();
      progress.Clear();
      if (request.json) results.push_back(ValidationJson(v));
      else PrintLines(request, v);
    }
  }
  progress.Clear();
  if (request.json)
    std::cout << nlohmann::ordered_json{{"command", "validate"}, {"passed", allPassed}, {"results", results}}.dump(2) << '\n';
  return allPassed ? ExitPassed : ExitValidationFailed;
}
