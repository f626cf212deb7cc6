/*
 * Reads a list of expected failures and marks the results in a unit report that the list covers.
 * ReadKnownFailures turns each line that is not blank or a comment into a validated entry holding
 * its line number. ApplyKnownFailures then compares those entries with every group of the report,
 * records on each whether it was checked and whether it occurred, and hands the list over to the
 * report. In all three fields "*" stands for any.
 */
#include <algorithm>
#include <cctype>

#include "core/errors.h"
#include "core/width.h"
#include "harness/unit/unit_check.h"

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char matters: std::tolower is undefined for a negative char.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[at]))) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    words.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// Operations are compared by what their names look up to, so the spelling need not be the group's
// own. Width and kind are compared as text: ReadKnownFailures has lowered the width, but the kind
// must match in case.
bool Matches(const TKnownFailure& known, const TUnitGroup& group, TUnitKind kind) {
  return (known.operation == "*" || X87OperationNamed(known.operation) == group.operation) &&
         (known.width == "*" || known.width == RoundWidthName(group.width)) &&
         (known.kind == "*" || known.kind == UnitKindName(kind));
}

}  // namespace

std::vector<TKnownFailure> ReadKnownFailures(std::string_view text, const std::string& name) {
  std::vector<TKnownFailure> known;
  std::uint64_t number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // A last line without a line end has end at text.size(), so the step past the newline is
    // clamped to the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    line = line.substr(0, std::min(line.find('#'), line.size()));
    std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    const auto fail = [&](const std::string& what) {
      return TWorkbenchError(name + ":" + std::to_string(number) + ": " + what);
    };
    // The operation is one word ("FRNDINT", "*") or a mnemonic and its operand ("FISTP m16").
    TKnownFailure entry;
    entry.line = number;
    std::size_t at = 1;
    if (words[0] == "*" || Lower(words[0]) == "frndint" || Lower(words[0]) == "fld") {
      entry.operation = words[0];
    } else if (words.size() >= 2) {
      entry.operation = words[0] + " " + words[1];
      at = 2;
    }
    // `at` is the index of the width: 2 for "FISTP m16 double missing-IE", which must have 4
    // words. A lone "FISTP" leaves the operation empty and `at` at 1, and fails on the count.
    const bool knownOperation = entry.operation == "*" || X87OperationNamed(entry.operation);
    if (!knownOperation || words.size() != at + 2)
      throw fail("expected 'OPERATION WIDTH KIND' (as 'FISTP m16 double missing-IE'; '*' for any)");
    entry.width = Lower(words[at]);
    entry.kind = words[at + 1];
    if (entry.width != "*" && !WidthNamed(entry.width))
      throw fail("unknown width '" + words[at] + "' (single, double, extended or *)");
    if (entry.kind != "*" && !UnitKindFromName(entry.kind)) throw fail("unknown kind '" + entry.kind + "'");
    known.push_back(std::move(entry));
  }
  return known;
}

void ApplyKnownFailures(TUnitReport& report, std::vector<TKnownFailure> known) {
  // What was not probed cannot have been fixed: a group left out (FISTTP without SSE3) checks no
  // line, and a line of the kind MXCSR is checked only where MXCSR was probed.
  const bool mxcsrProbed =
      std::ranges::none_of(report.notProbed, [](const TUnitNotProbed& p) { return p.part == "MXCSR"; });
  for (TUnitGroup& group : report.groups) {
    // `checked` gathers over the groups: one probed group that fits is enough.
    for (TKnownFailure& entry : known)
      entry.checked |= group.notProbed.empty() && (mxcsrProbed || entry.kind != UnitKindName(TUnitKind::Mxcsr)) &&
                       (entry.operation == "*" || X87OperationNamed(entry.operation) == group.operation) &&
                       (entry.width == "*" || entry.width == RoundWidthName(group.width));
    for (TUnitKindResult& kind : group.kinds)
      for (TKnownFailure& entry : known)
        if (Matches(entry, group, kind.kind)) {
          kind.known = true;
          entry.occurred = true;
        }
  }
  // Moved only now, as the loops above set the marks on these entries.
  report.knownFailures = std::move(known);
}
