#include "core/control_settings.h"

#include <algorithm>
#include <stdexcept>

#include "core/control_word.h"

namespace {

unsigned CodeOf(const auto& settings, std::string_view name) {
  const auto found = std::ranges::find(settings, name, &TControlSetting::name);
  if (found == settings.end()) throw std::invalid_argument("unknown setting " + std::string(name));
  return found->code;
}

}  // namespace

void ApplyControlChoice(const TControlChoice& choice) {
  ApplyPrecisionControl(CodeOf(PrecisionSettings, choice.precision));
  ApplyRoundingControl(CodeOf(RoundingSettings, choice.rounding));
}

std::vector<TControlChoice> AllControlChoices() {
  std::vector<TControlChoice> all;
  for (const auto& precision : PrecisionSettings)
    for (const auto& rounding : RoundingSettings)
      all.push_back({std::string(precision.name), std::string(rounding.name)});
  return all;
}
