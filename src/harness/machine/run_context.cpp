#include "harness/machine/run_context.h"

#include <chrono>
#include <ctime>

#include "core/control_word.h"
#include "core/text_format.h"
#include "core/version.h"

namespace {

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

TRunContext ReadRunContext(std::optional<int> pinnedCpu) {
  return {ReadMachineContext(pinnedCpu), pinnedCpu, DefaultControlWord, NowText(), RoundbenchVersion};
}

nlohmann::ordered_json RunContextJson(const TRunContext& context) {
  const TMachineContext& machine = context.machine;
  return {{"cpuModel", machine.cpuModel},
          {"cpuCount", machine.cpuCount},
          {"tscHz", machine.tscHz},
          {"governor", machine.governor},
          {"pinnedCpu", context.pinnedCpu ? nlohmann::ordered_json(*context.pinnedCpu) : nullptr},
          {"kernel", machine.kernel},
          {"controlWord", HexText(context.controlWord, 4)},
          {"date", context.date},
          {"version", context.version}};
}

std::vector<std::pair<std::string, std::string>> RunContextRows(const TRunContext& context) {
  std::vector<std::pair<std::string, std::string>> rows;
  const nlohmann::ordered_json json = RunContextJson(context);
  for (const auto& [key, value] : json.items())
    rows.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
  return rows;
}
