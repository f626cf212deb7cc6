/*
 * Turns the results of an exhaustive check into report lines and JSON, and reads that JSON back
 * into a run. Both outputs are built from the inside out: a mode, then an entry with its modes,
 * then the run with its entries. The run's unit-fault state is handed down to each entry, because
 * a fault seen under one entry bears on the verdicts of the others. Reading restores the recorded
 * counts, times and patterns; verdicts, rates and messages are worked out afresh from those.
 */
#include "harness/exhaustive/exhaustive_views.h"

#include <algorithm>
#include <iterator>

#include "core/control_settings.h"
#include "core/errors.h"
#include "core/report_line.h"
#include "core/text_conversion.h"
#include "core/text_format.h"
#include "core/verdict_text.h"
#include "harness/cases/case_text.h"
#include "harness/shards/part_number.h"

namespace {

TCaseOperand SingleOperand(std::uint32_t pattern) { return {pattern, 0}; }

std::string BitsText(std::uint32_t pattern) { return OperandBitsText(TSweepWidth::Single, SingleOperand(pattern)); }

// The shortest decimal text that reads back to exactly this Single, as validate --verbose prints.
std::string DecimalText(std::uint32_t pattern) { return OperandText(TSweepWidth::Single, SingleOperand(pattern)); }

std::string FlagText(bool invalid) { return OutcomeFlagsText({0, invalid, false}, false); }

std::string ValuesText(std::uint64_t count) { return CountText(count, "value"); }

// In millions where a million a second is reached, in thousands or units below (an emulated
// unit, valgrind's, checks some thousands a second: never "0.0 million").
std::string RateText(double seconds, double valuesPerSecond) {
  // The limits are tested on the unrounded rate: 2,500,000 gives "2.5 million", while 999,999
  // falls to the next line and prints as "1000.0 thousand". A mode that took no time has a rate of
  // 0 and prints "0 values/s".
  if (valuesPerSecond >= 1e6) return Format("%.2f s, %.1f million values/s", seconds, valuesPerSecond / 1e6);
  if (valuesPerSecond >= 1e3) return Format("%.2f s, %.1f thousand values/s", seconds, valuesPerSecond / 1e3);
  return Format("%.2f s, %.0f values/s", seconds, valuesPerSecond);
}

// ---- JSON ------------------------------------------------------------------------------------

nlohmann::ordered_json ModeJson(const TExhaustiveModeResult& mode, const std::optional<std::string>& machine) {
  // The nulls hold the places of keys filled in below: ordered_json keeps insertion order, so the
  // layout is the same with or without a finding, and ModeFromJson can demand firstDisagreement
  // and firstUnitFault with at(), which throws on a missing key.
  nlohmann::ordered_json json{{"rounding", RoundingName(mode.rounding)},
                              {"checked", mode.checked},
                              {"disagreements", mode.disagreements},
                              {"seconds", mode.seconds},
                              {"valuesPerSecond", mode.ValuesPerSecond()},
                              {"firstDisagreement", nullptr},
                              {"unitFaults", mode.unitFaults},
                              {"firstUnitFault", nullptr},
                              {"stoppedAt", nullptr}};
  // Only the pattern of the stop is kept: the rounding is the mode's own, and the watch's words
  // are not written.
  if (const auto& change = mode.unitChange)
    json["stoppedAt"] = {{"bits", BitsText(change->pattern)}, {"value", DecimalText(change->pattern)}};
  if (const auto& f = mode.firstUnitFault)
    json["firstUnitFault"] = {{"bits", BitsText(f->pattern)},     {"value", DecimalText(f->pattern)},
                              {"reference", f->reference},        {"referenceInvalid", f->referenceInvalid},
                              {"model", f->model.result},         {"modelInvalid", f->model.invalid},
                              {"modelInexact", f->model.inexact}, {"message", ExhaustiveUnitFaultText(mode, machine)}};
  if (const auto& d = mode.first)
    json["firstDisagreement"] = {{"bits", BitsText(d->pattern)}, {"value", DecimalText(d->pattern)},
                                 {"reference", d->reference},    {"referenceInvalid", d->referenceInvalid},
                                 {"candidate", d->candidate},    {"candidateInvalid", d->candidateInvalid}};
  return json;
}

// Reverses BitsText. Bits that are not a string make get() throw the library's exception, which
// ExhaustiveRunFromJson rewraps; a string that is not a Single pattern throws TWorkbenchError
// here, which passes through it unchanged.
std::uint32_t PatternFromJson(const nlohmann::json& bits) {
  const std::string text = bits.get<std::string>();
  TCaseOperand operand;
  if (!ReadOperandBits(text, TSweepWidth::Single, operand))
    throw TWorkbenchError("the bits '" + text + "' are not a Single pattern");
  return static_cast<std::uint32_t>(operand.bits);
}

// Takes the rounding from the mode's name, not from its place in the array. The rate is not read:
// ValuesPerSecond divides again, so 6,000 values in 2 s give 3,000 once more.
TExhaustiveModeResult ModeFromJson(const nlohmann::json& j) {
  TExhaustiveModeResult mode;
  mode.rounding = RoundingCode(j.at("rounding").get<std::string>());
  mode.checked = PartNumber(j, "checked");
  mode.disagreements = PartNumber(j, "disagreements");
  mode.seconds = j.at("seconds").get<double>();
  mode.unitFaults = PartNumber(j, "unitFaults");
  if (const auto& d = j.at("firstDisagreement"); !d.is_null())
    mode.first = TSingleDisagreement{PatternFromJson(d.at("bits")), d.at("reference").get<std::int64_t>(),
                                     d.at("candidate").get<std::int64_t>(), d.at("referenceInvalid").get<bool>(),
                                     d.at("candidateInvalid").get<bool>()};
  if (const auto& f = j.at("firstUnitFault"); !f.is_null())
    mode.firstUnitFault = TUnitFault{PatternFromJson(f.at("bits")), f.at("reference").get<std::int64_t>(),
                                     f.at("referenceInvalid").get<bool>(),
                                     TStoreOutcome{f.at("model").get<std::int64_t>(), f.at("modelInvalid").get<bool>(),
                                                   f.at("modelInexact").get<bool>()}};
  // Where a watched routine changed the unit; the words it changed are in the entry's error.
  if (j.contains("stoppedAt") && !j["stoppedAt"].is_null())
    mode.unitChange = TExhaustiveUnitChange{PatternFromJson(j["stoppedAt"].at("bits")), mode.rounding, {}};
  return mode;
}

}  // namespace

// "the x87 unit ... defines, at value 2.5 (0x40200000): reference 3 (invalid flag clear), model 2
// (invalid flag clear); 1 value disagreed with the model". The model's precision flag is shown
// for what it is worth; only the result and the invalid flag are compared.
std::string ExhaustiveUnitFaultText(const TExhaustiveModeResult& mode, const std::optional<std::string>& machine) {
  // The mode must have a first unit fault, since the optional is dereferenced unchecked; ModeJson
  // and ExhaustiveEntryLines both test it before they call.
  const TUnitFault& f = *mode.firstUnitFault;
  const std::string words = machine ? "the x87 unit of " + *machine + " does not round as the architecture defines"
                                    : std::string(UnitFaultWords);
  return words + ", at value " + DecimalText(f.pattern) + " (" + BitsText(f.pattern) + "): reference " +
         Int64ToText(f.reference) + " (" + FlagText(f.referenceInvalid) + "), model " + Int64ToText(f.model.result) +
         " (" + FlagText(f.model.invalid) + "); " + ValuesText(mode.unitFaults) + " disagreed with the model";
}

std::string ExhaustiveModeText(const TExhaustiveModeResult& mode, bool stoppedBefore) {
  std::string line = RoundingName(mode.rounding) + ": ";
  // A mode after the stop has counts of 0 and no first disagreement, so without this return it
  // would read as a mode where all agreed.
  if (stoppedBefore) return line + "not run (the run stopped at a change of the x87 unit)";
  line += ValuesText(mode.checked) + " checked, ";
  // A stop and a disagreement can both be present, and "before it" then joins them, as counting
  // ends at the stop. A stop alone gets neither "before it" nor "all agreed".
  if (const auto& change = mode.unitChange) {
    line += "stopped at " + BitsText(change->pattern) + " (" + DecimalText(change->pattern) +
            ") by a change of the x87 unit";
    if (mode.first) line += "; before it ";
  }
  if (const auto& d = mode.first) {
    line += std::to_string(mode.disagreements) + " disagreed; the first at " + BitsText(d->pattern) + " (" +
            DecimalText(d->pattern) + "): reference " + Int64ToText(d->reference) + " (" +
            FlagText(d->referenceInvalid) + "), candidate " + Int64ToText(d->candidate) + " (" +
            FlagText(d->candidateInvalid) + ")";
  } else if (!mode.unitChange) {
    line += "all agreed";
  }
  return line + " (" + RateText(mode.seconds, mode.ValuesPerSecond()) + ")";
}

std::string ExhaustiveRateText(double seconds, double valuesPerSecond) { return RateText(seconds, valuesPerSecond); }

// Modes that a stop kept from running add 0 to the count. The rate is total count over total
// seconds, not a mean of the modes' rates.
std::string ExhaustiveTotalText(const TExhaustiveSingleResult& result) {
  return "all four modes: " + ValuesText(result.Checked()) + " checked on " + std::to_string(result.threads) +
         " threads (" + RateText(result.seconds, result.ValuesPerSecond()) + ")";
}

// The fault state is a parameter because it may come from another entry of the run. An entry
// without a result gives the report line alone.
std::vector<std::string> ExhaustiveEntryLines(const TExhaustiveEntry& entry, bool unitFault) {
  std::vector<std::string> lines{ReportLine(entry.label, RunVerdictText(entry.Passed(), unitFault))};
  if (const auto& result = entry.result) {
    // Set only after a mode's own line is made: with a stop in the second mode, the first shows
    // its counts, the second where it stopped, the third and fourth "not run". This needs the
    // modes in the order they ran.
    bool stopped = false;
    for (const auto& mode : result->modes) {
      lines.push_back("  " + ExhaustiveModeText(mode, stopped));
      stopped |= mode.unitChange.has_value();
    }
    lines.push_back("  " + ExhaustiveTotalText(*result));
    for (const auto& mode : result->modes)
      if (mode.firstUnitFault)
        lines.push_back("  " + RoundingName(mode.rounding) + ": " + ExhaustiveUnitFaultText(mode, entry.unitMachine));
  }
  return lines;
}

std::vector<std::string> ExhaustiveRunLines(const TExhaustiveRun& run) {
  std::vector<std::string> lines;
  for (const TExhaustiveEntry& entry : run.entries)
    std::ranges::copy(ExhaustiveEntryLines(entry, run.UnitFaulty()), std::back_inserter(lines));
  return lines;
}

std::vector<std::string> ExhaustiveVerdictLines(const TExhaustiveRun& run) {
  std::vector<std::string> lines;
  for (const TExhaustiveEntry& entry : run.entries) lines.push_back(ReportLine(entry.label, run.Verdict(entry)));
  return lines;
}

nlohmann::ordered_json ExhaustiveEntryJson(const TExhaustiveEntry& entry, bool unitFault) {
  const std::string_view verdict = RunVerdictText(entry.Passed(), unitFault);
  nlohmann::ordered_json json{{"label", entry.label},
                              {"width", RoundWidthName(TSweepWidth::Single)},
                              {"verdict", verdict},
                              {"reportLine", ReportLine(entry.label, verdict)}};
  // Returning here leaves out "modes", the key by which ExhaustiveRunFromJson tells whether an
  // entry has a result. An error is written in any case, so an entry with neither reads back with
  // the error "no result".
  if (!entry.result) {
    json["error"] = entry.error.value_or("no result");
    return json;
  }
  const TExhaustiveSingleResult& result = *entry.result;
  nlohmann::ordered_json modes = nlohmann::ordered_json::array();
  for (const auto& mode : result.modes) modes.push_back(ModeJson(mode, entry.unitMachine));
  if (entry.unitMachine) json["unitMachine"] = *entry.unitMachine;
  json["checked"] = result.Checked();
  json["seconds"] = result.seconds;
  json["valuesPerSecond"] = result.ValuesPerSecond();
  // The entry's own finding, whereas the verdict above uses the `unitFault` passed in: this can be
  // false in an entry whose verdict reflects a fault found under another.
  json["unitFault"] = result.UnitFaulty();
  if (entry.error) json["error"] = *entry.error;
  json["modes"] = modes;
  return json;
}

nlohmann::ordered_json ExhaustiveRunJson(const TExhaustiveRun& run) {
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  for (const TExhaustiveEntry& entry : run.entries) results.push_back(ExhaustiveEntryJson(entry, run.UnitFaulty()));
  // Without a shard the key is still written, as null, because the reader asks for it with at(). A
  // faulty unit makes "passed" false even when the run itself passed.
  return {{"command", "validate"},
          {"exhaustive", true},
          {"stride", run.stride},
          {"shard", run.shard ? nlohmann::ordered_json{{"index", run.shard->index}, {"of", run.shard->of}}
                              : nlohmann::ordered_json(nullptr)},
          {"patternsPerMode", run.patternsPerMode},
          {"threads", run.threads},
          {"passed", run.Passed() && !run.UnitFaulty()},
          {"unitFault", run.UnitFaulty()},
          {"results", results},
          {"origin", RunOriginJson(run.origin)}};
}

// Reverses ExhaustiveRunJson. A missing key or a wrong type comes out as TWorkbenchError too, so
// callers need not catch the JSON library's exceptions.
TExhaustiveRun ExhaustiveRunFromJson(const nlohmann::json& document) {
  try {
    // A missing "exhaustive" counts as false, so the JSON of another kind of validate run gets
    // this plain message and not one about a missing key.
    if (document.at("command") != "validate" || !document.value("exhaustive", false))
      throw TWorkbenchError("not the JSON of validate --exhaustive");
    TExhaustiveRun run;
    run.stride = PartNumber(document, "stride");
    if (const auto& shard = document.at("shard"); !shard.is_null())
      run.shard = TShard{PartNumber(shard, "index"), PartNumber(shard, "of")};
    run.patternsPerMode = PartNumber(document, "patternsPerMode");
    run.threads = static_cast<unsigned>(PartNumber(document, "threads", std::numeric_limits<unsigned>::max()));
    for (const auto& r : document.at("results")) {
      TExhaustiveEntry entry{r.at("label").get<std::string>(), std::nullopt, std::nullopt, std::nullopt};
      // The document is const, where operator[] must not be given a missing key, hence the
      // contains tests for the optional ones.
      if (r.contains("unitMachine")) entry.unitMachine = r["unitMachine"].get<std::string>();
      if (r.contains("error")) entry.error = r["error"].get<std::string>();
      // A watched routine that changed the unit has its result as far as it got, and the error.
      if (r.contains("modes")) {
        TExhaustiveSingleResult result;
        const auto& modes = r.at("modes");
        // Checked before the loop, which indexes the JSON array up to the fixed four modes: with
        // three, modes[3] would lie past its end, and with five the last would be dropped without
        // notice.
        if (modes.size() != result.modes.size()) throw TWorkbenchError("an exhaustive result has four modes");
        for (std::size_t m = 0; m < result.modes.size(); ++m) result.modes[m] = ModeFromJson(modes[m]);
        result.seconds = r.at("seconds").get<double>();
        // The thread count is written once for the run; ExhaustiveTotalText prints it from the
        // result, so each result gets a copy.
        result.threads = run.threads;
        entry.result = result;
      }
      run.entries.push_back(std::move(entry));
    }
    run.origin = RunOriginFromJson(document.at("origin"));
    return run;
  } catch (const nlohmann::json::exception& error) {
    throw TWorkbenchError(std::string("not the JSON of validate --exhaustive: ") + error.what());
  }
}
