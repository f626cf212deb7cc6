#include "harness/machine/run_context.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/control_word.h"
#include "core/version.h"
#include "harness/machine/machine_context.h"

namespace {

std::string Hex(unsigned word) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", word);
  return text;
}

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

nlohmann::ordered_json RunContextJson(std::optional<int> pinnedCpu) {
  const TMachineContext machine = ReadMachineContext(pinnedCpu);
  return {{"cpuModel", machine.cpuModel},
          {"cpuCount", machine.cpuCount},
          {"tscHz", machine.tscHz},
          {"governor", machine.governor},
          {"pinnedCpu", pinnedCpu ? nlohmann::ordered_json(*pinnedCpu) : nullptr},
          {"kernel", machine.kernel},
          {"controlWord", Hex(DefaultControlWord)},
          {"date", NowText()},
          {"version", RoundbenchVersion}};
}

std::vector<std::string> RunContextLines(const nlohmann::ordered_json& context) {
  std::vector<std::string> lines;
  for (const auto& [key, value] : context.items())
    lines.push_back(key + ": " + (value.is_string() ? value.get<std::string>() : value.dump()));
  return lines;
}
