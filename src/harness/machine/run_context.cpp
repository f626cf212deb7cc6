/*
 * Builds the record of a run from the machine, the pinned CPU, the time and the process's own
 * command line, and renders it in two forms. ReadRunContext reads the machine and passes it to
 * RunContextOn, which adds the rest at the moment it is called. RunContextJson keeps raw values
 * for programs, while RunContextRows words the same record for readers and relies on the fixed
 * length of the date that NowText writes.
 */
#include "harness/machine/run_context.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>

#include "core/control_word.h"
#include "core/text_format.h"
#include "core/version.h"

namespace {

// The result has 20 characters, as in "2026-12-24T18:00:00Z", with fractions of a second dropped;
// RunContextRows cuts it by position, so a change of format must be made in both.
std::string NowText() {
  const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

// The kernel's copy of the arguments: NUL-terminated, one after the other.
std::vector<std::string> ReadCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> arguments;
  // An empty argument is kept: the bytes a, NUL, NUL, b, NUL give "a", "" and "b". The final NUL
  // moves start to the end of the text, so no extra argument follows, and an unreadable file gives
  // an empty list.
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = all.find('\0', start);
    arguments.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

TRunContext ReadRunContext(std::optional<int> pinnedCpu) {
  return RunContextOn(ReadMachineContext(pinnedCpu), pinnedCpu);
}

TRunContext RunContextOn(const TMachineContext& machine, std::optional<int> pinnedCpu) {
  return {machine, pinnedCpu, DefaultControlWord, NowText(), RoundbenchVersion, ReadCommandLine()};
}

nlohmann::ordered_json RunContextJson(const TRunContext& context) {
  const TMachineContext& machine = context.machine;
  // An unpinned run writes pinnedCpu as null, so the key is present either way. The ordered type
  // keeps the keys in the order given here.
  return {{"cpuModel", machine.cpuModel},
          {"cpuCount", machine.cpuCount},
          {"tscHz", machine.tscHz},
          {"governor", machine.governor},
          {"pinnedCpu", context.pinnedCpu ? nlohmann::ordered_json(*context.pinnedCpu) : nullptr},
          {"kernel", machine.kernel},
          {"controlWord", HexText(context.controlWord, 4)},
          {"date", context.date},
          {"version", context.version},
          {"commandLine", context.commandLine}};
}

std::string ShellCommandText(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    // An empty argument must be quoted too, as '' in the output, or the shell would drop it when
    // reading the line back.
    const bool plain = !argument.empty() && argument.find_first_not_of(
                                                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                "-_./:=,+@%") == std::string::npos;
    if (!text.empty()) text += ' ';
    if (plain) {
      text += argument;
      continue;
    }
    // Inside single quotes everything stands for itself but the quote, which is closed,
    // escaped and opened again.
    text += '\'';
    // The argument it's becomes 'it'\''s'.
    for (char c : argument) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += '\'';
  }
  return text;
}

std::vector<std::pair<std::string, std::string>> RunContextRows(const TRunContext& context) {
  const TMachineContext& machine = context.machine;
  // A 20-character date is split at its T: characters 0 to 9 and 11 to 18 give "2026-12-24
  // 18:00:00 UTC". A date of another length is shown unchanged.
  return {
      {"CPU", machine.cpuModel},
      {"CPUs online", std::to_string(machine.cpuCount)},
      {"TSC", Format("%.3f GHz", machine.tscHz / 1e9) + (machine.invariantTsc ? "" : ", not invariant")},
      {"Frequency governor", machine.governor},
      {"Pinned to", context.pinnedCpu ? "CPU " + std::to_string(*context.pinnedCpu) : "not pinned"},
      {"Kernel", machine.kernel},
      {"x87 control word", HexText(context.controlWord, 4)},
      {"Date", context.date.size() == 20 ? context.date.substr(0, 10) + " " + context.date.substr(11, 8) + " UTC"
                                         : context.date},
      {"roundbench version", context.version},
      {"Command line", ShellCommandText(context.commandLine)},
  };
}
