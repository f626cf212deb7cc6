#include "cli/exhaustive_command.h"

#include <CLI/CLI.hpp>

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "harness/cases/case_run.h"
#include "cli/commands.h"
#include "core/control_settings.h"
#include "cli/json_output.h"
#include "cli/progress.h"
#include "core/shortest_text.h"
#include "core/report_line.h"
#include "core/text_conversion.h"
#include "harness/exhaustive/exhaustive_single.h"
#include "harness/isolation/isolated_run.h"
#include "harness/isolation/loaded_candidate.h"
#include "harness/sweeps/validation.h"

namespace {

std::string BitsText(std::uint32_t pattern) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIX32, pattern);
  return text;
}

// The shortest decimal text that reads back to exactly this Single, as validate --verbose prints.
std::string DecimalText(std::uint32_t pattern) { return ShortestText(std::bit_cast<float>(pattern)); }

std::string FlagText(bool invalid) { return invalid ? "invalid flag raised" : "invalid flag clear"; }

std::string ValuesText(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " value" : " values"); }

// "the x87 unit ... defines, at value 2.5 (0x40200000): reference 3 (invalid flag clear), model 2
// (invalid flag clear); 1 value disagreed with the model". The model's precision flag is shown
// for what it is worth; only the result and the invalid flag are compared.
std::string UnitFaultText(const TExhaustiveModeResult& mode) {
  const TUnitFault& f = *mode.firstUnitFault;
  return std::string(UnitFaultWords) + ", at value " + DecimalText(f.pattern) + " (" + BitsText(f.pattern) +
         "): reference " + Int64ToText(f.reference) + " (" + FlagText(f.referenceInvalid) + "), model " +
         Int64ToText(f.model.result) + " (" + FlagText(f.model.invalid) + "); " + ValuesText(mode.unitFaults) +
         " disagreed with the model";
}

std::string RateText(double seconds, double valuesPerSecond) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f s, %.1f million values/s", seconds, valuesPerSecond / 1e6);
  return text;
}

std::string ModeLine(const TExhaustiveModeResult& mode) {
  std::string line = "  " + RoundingName(mode.rounding) + ": " + std::to_string(mode.checked) + " values checked, ";
  if (const auto& d = mode.first) {
    line += std::to_string(mode.disagreements) + " disagreed; the first at " + BitsText(d->pattern) + " (" +
            DecimalText(d->pattern) + "): reference " + Int64ToText(d->reference) + " (" +
            FlagText(d->referenceInvalid) + "), candidate " + Int64ToText(d->candidate) + " (" +
            FlagText(d->candidateInvalid) + ")";
  } else {
    line += "all agreed";
  }
  return line + " (" + RateText(mode.seconds, mode.ValuesPerSecond()) + ")";
}

std::string TotalLine(const TExhaustiveSingleResult& result) {
  return "  all four modes: " + std::to_string(result.Checked()) + " values checked on " +
         std::to_string(result.threads) + " threads (" + RateText(result.seconds, result.ValuesPerSecond()) + ")";
}

nlohmann::ordered_json ModeJson(const TExhaustiveModeResult& mode) {
  nlohmann::ordered_json json{{"rounding", RoundingName(mode.rounding)},
                              {"checked", mode.checked},
                              {"disagreements", mode.disagreements},
                              {"seconds", mode.seconds},
                              {"valuesPerSecond", mode.ValuesPerSecond()},
                              {"firstDisagreement", nullptr},
                              {"unitFaults", mode.unitFaults},
                              {"firstUnitFault", nullptr}};
  if (const auto& f = mode.firstUnitFault)
    json["firstUnitFault"] = {{"bits", BitsText(f->pattern)},
                              {"value", DecimalText(f->pattern)},
                              {"reference", f->reference},
                              {"referenceInvalid", f->referenceInvalid},
                              {"model", f->model.result},
                              {"modelInvalid", f->model.invalid},
                              {"modelInexact", f->model.inexact},
                              {"message", UnitFaultText(mode)}};
  if (const auto& d = mode.first)
    json["firstDisagreement"] = {{"bits", BitsText(d->pattern)},       {"value", DecimalText(d->pattern)},
                                 {"reference", d->reference},          {"referenceInvalid", d->referenceInvalid},
                                 {"candidate", d->candidate},          {"candidateInvalid", d->candidateInvalid}};
  return json;
}

}  // namespace

int RunExhaustive(const TExhaustiveRequest& request) {
  TExhaustiveSingleOptions options;
  options.stride = request.stride;
  // The shard's share of the pattern indices, as begin and end patterns on the stride.
  const TShard shard{request.shardIndex, request.shardCount};
  const std::uint64_t indices = ExhaustivePatternsPerMode(options);
  options.begin = ShardBegin(shard, indices) * request.stride;
  options.end = std::min(SinglePatternCount, (ShardEnd(shard, indices) - 1) * request.stride + 1);
  TProgress progress;
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  bool allPassed = true, failed = false;
  bool unitFaulty = false;
  unsigned threads = 0;
  std::size_t index = 0;
  for (const TCliCandidate& candidate : request.candidates) {
    ++index;
    const auto routine = std::get<TRoundSingleFunction>(candidate.routine);
    const auto check = [&] {
      const TExhaustiveSingleResult result = ValidateSingleExhaustive(routine, options, [&](unsigned rounding) {
        progress.Show("exhaustive " + std::to_string(index) + "/" + std::to_string(request.candidates.size()) +
                      ": " + candidate.label + " under " + RoundingName(rounding) + " (" +
                      std::to_string(rounding + 1) + "/4)");
      });
      progress.Clear();
      return result;
    };
    // A routine from outside the program runs in a child process of its own.
    std::optional<TExhaustiveSingleResult> checked;
    std::string failure;
    if (candidate.isolatedSeconds) {
      const TIsolated<TExhaustiveSingleResult> run = RunIsolated<TExhaustiveSingleResult>(check, *candidate.isolatedSeconds);
      checked = run.result;
      failure = run.failure;
    } else {
      checked = check();
    }
    progress.Clear();
    if (!checked) {
      allPassed = false;
      failed = true;
      const std::string reportLine = ReportLine(candidate.label, VerdictText(false));
      if (request.json)
        results.push_back({{"label", candidate.label},
                           {"width", RoundWidthName(candidate.Width())},
                           {"verdict", VerdictText(false)},
                           {"reportLine", reportLine},
                           {"error", failure}});
      else
        std::cout << reportLine << '\n' << std::flush;
      ReportError(candidate.label + ": " + failure);
      continue;
    }
    const TExhaustiveSingleResult& result = *checked;
    threads = result.threads;
    allPassed &= result.Passed();
    unitFaulty |= result.UnitFaulty();
    const std::string reportLine = ReportLine(candidate.label, VerdictText(result.Passed()));
    if (request.json) {
      nlohmann::ordered_json modes = nlohmann::ordered_json::array();
      for (const auto& mode : result.modes) modes.push_back(ModeJson(mode));
      results.push_back({{"label", candidate.label},
                         {"width", RoundWidthName(candidate.Width())},
                         {"verdict", VerdictText(result.Passed())},
                         {"reportLine", reportLine},
                         {"checked", result.Checked()},
                         {"seconds", result.seconds},
                         {"valuesPerSecond", result.ValuesPerSecond()},
                         {"unitFault", result.UnitFaulty()},
                         {"modes", modes}});
    } else {
      std::cout << reportLine << '\n';
      for (const auto& mode : result.modes) std::cout << ModeLine(mode) << '\n';
      std::cout << TotalLine(result) << '\n';
      for (const auto& mode : result.modes)
        if (mode.firstUnitFault) std::cout << "  " << RoundingName(mode.rounding) << ": " << UnitFaultText(mode) << '\n';
      std::cout << std::flush;
    }
  }
  if (request.json)
    PrintJson({{"command", "validate"},
               {"exhaustive", true},
               {"stride", request.stride},
               {"shard", request.shardCount > 1 ? nlohmann::ordered_json{{"index", request.shardIndex}, {"of", request.shardCount}}
                                                : nlohmann::ordered_json(nullptr)},
               {"patternsPerMode", ExhaustivePatternsPerMode(options)},
               {"threads", threads},
               {"passed", allPassed},
               {"unitFault", unitFaulty},
               {"results", results}});
  if (unitFaulty) {
    ReportError(UnitFaultWarning());
    return ExitUnitFault;
  }
  if (failed) return ExitUnusable;
  return allPassed ? ExitPassed : ExitValidationFailed;
}

CLI::Option* AddExhaustiveOptions(CLI::App& validate, TExhaustiveOptions& options, const std::vector<CLI::Option*>& excluded) {
  auto* exhaustive = validate.add_flag("--exhaustive", options.exhaustive,
                                       "Check Single candidates on every one of the 2^32 bit patterns\n"
                                       "under each of the four rounding modes, over all cores, with the\n"
                                       "invalid-operation exception masked: out-of-range values,\n"
                                       "infinities and NaNs must give the integer indefinite and raise\n"
                                       "the invalid flag, as the reference does. The reference itself is\n"
                                       "checked against the exact model of the x87 integer store on every\n"
                                       "pattern (result and invalid flag): if it disagrees, the unit is\n"
                                       "at fault and the exit status is 3. Default LABELs: the Single\n"
                                       "ones of the default run");
  for (CLI::Option* option : excluded) exhaustive->excludes(option);
  validate.add_option("--stride", options.stride, "With --exhaustive: check every N-th pattern only, from 0")
      ->check(CLI::Range(std::uint64_t{1}, SinglePatternCount))
      ->type_name("N")
      ->needs(exhaustive);
  return exhaustive;
}

int RunExhaustiveValidation(const std::vector<std::string>& labels, const TCandidateSet& candidates,
                            const TExhaustiveOptions& options, const std::string& shard, bool json) {
  std::vector<TCliCandidate> singles;
  for (const auto& candidate : candidates.defaults)
    if (candidate.Width() == TSweepWidth::Single) singles.push_back(candidate);
  TExhaustiveRequest request;
  request.candidates = ResolveLabels(labels, candidates.All(), singles);
  for (const auto& candidate : request.candidates)
    if (candidate.Width() != TSweepWidth::Single)
      throw TUsageError("--exhaustive checks Single candidates; " + candidate.label + " is " +
                        std::string(RoundWidthName(candidate.Width())));
  if (request.candidates.empty()) throw TUsageError("--exhaustive: no Single candidate to check");
  request.stride = options.stride;
  if (!shard.empty()) {
    const TShard part = ParseShard(shard);
    if (part.of > ExhaustivePatternsPerMode({0, SinglePatternCount, options.stride, 0}))
      throw TUsageError("--shard " + shard + ": more parts than patterns");
    request.shardIndex = part.index;
    request.shardCount = part.of;
  }
  request.json = json;
  return RunExhaustive(request);
}
