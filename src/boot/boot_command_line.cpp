/*
 * Splits the image's command line at spaces and turns its words into a settings object that starts
 * from its defaults. The reader takes one word at a time off the front, compares it with those it
 * knows and hands numbers and injected faults to two helpers. A word that cannot be read throws,
 * so the caller gets complete settings or none.
 */
#include "boot/boot_command_line.h"

#include <algorithm>

#include "core/errors.h"
#include "core/width.h"

namespace {

std::uint64_t Number(std::string_view word, std::string_view value) {
  // Nineteen digits at most keep n from overflowing: 9999999999999999999 is still below 2^64,
  // about 1.8e19.
  if (value.empty() || value.size() > 19) throw TWorkbenchError("not a number in '" + std::string(word) + "'");
  std::uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') throw TWorkbenchError("not a number in '" + std::string(word) + "'");
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

// "crash:fistp-m16:double" or "hang:FRNDINT:single".
TUnitSettings::TInjectedFault Injected(std::string_view word, std::string_view value) {
  // The first and the last colon cut the value in three: in crash:fistp-m16:double they stand at 5
  // and 15, which leaves nine characters for the operation. With a single colon both searches find
  // the same one, and the value is refused.
  const std::size_t first = value.find(':'), second = value.rfind(':');
  const std::string_view how = value.substr(0, first);
  if (first == std::string_view::npos || second == first || (how != "crash" && how != "hang"))
    throw TWorkbenchError("'" + std::string(word) + "': inject=crash:OPERATION:WIDTH or inject=hang:OPERATION:WIDTH");
  const std::optional<TX87Operation> operation = X87OperationNamed(value.substr(first + 1, second - first - 1));
  const std::optional<TSweepWidth> width = WidthNamed(value.substr(second + 1));
  if (!operation || !width) throw TWorkbenchError("'" + std::string(word) + "': no such operation or width");
  return {*operation, *width, how == "hang"};
}

}  // namespace

TBootCommandLine ReadBootCommandLine(std::string_view line) {
  TBootCommandLine settings;
  bool first = true;
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const std::string_view word = line.substr(0, line.find(' '));
    line.remove_prefix(word.size());
    const std::size_t equals = word.find('=');
    // Only the first word may lack '='. A first word that has one is read as a setting, so a line
    // without a path works too.
    if (equals == std::string_view::npos && first) {
      first = false;  // the loader's path of the kernel
      continue;
    }
    first = false;
    const std::string_view name = word.substr(0, equals),
                           value = equals == std::string_view::npos ? "" : word.substr(equals + 1);
    if (name == "count" && equals != std::string_view::npos) {
      settings.count = Number(word, value);
    } else if (name == "seed" && equals != std::string_view::npos) {
      settings.seed = Number(word, value);
    } else if (name == "known" && !value.empty()) {
      // Names add up over several known= words, and empty ones are skipped: a,,b gives a and b. No
      // comma follows the last name, so the min keeps the cut within rest.
      for (std::string_view rest = value; !rest.empty();) {
        const std::string_view one = rest.substr(0, rest.find(','));
        if (!one.empty()) settings.known.emplace_back(one);
        rest.remove_prefix(std::min(rest.size(), one.size() + 1));
      }
    } else if (word == "irq13=no" || word == "irq13=yes" || word == "irq13=unmasked") {
      settings.irq13 = value != "no";
      settings.irq13Unmasked = value == "unmasked";
    } else if (word == "fixed=fail" || word == "fixed=pass") {
      settings.failOnFixed = value == "fail";
    } else if (word == "format=tap" || word == "format=text" || word == "format=json") {
      // Both flags are set each time, so the last format= word wins and they are never on
      // together.
      settings.tap = value == "tap";
      settings.json = value == "json";
    } else if (name == "hang" && equals != std::string_view::npos) {
      settings.hangSeconds = static_cast<double>(Number(word, value));
      if (settings.hangSeconds == 0)
        throw TWorkbenchError("'" + std::string(word) + "': a hang takes a second at the least");
    } else if (name == "inject" && equals != std::string_view::npos) {
      settings.injected = Injected(word, value);
    } else if (word == "assume=sse3") {
      settings.assumeSse3 = true;
    } else {
      throw TWorkbenchError("'" + std::string(word) +
                            "' on the command line: the words are count=N seed=S known=NAME fixed=fail format=tap|json "
                            "irq13=no|unmasked assume=sse3 hang=S inject=...");
    }
  }
  return settings;
}
