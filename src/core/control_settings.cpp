/*
 * Translates between the names and the codes of the precision and rounding settings, searching the
 * same two tables in both directions, and applies or lists choices made of such names. An unknown
 * name throws, while an unknown code is given back as its decimal digits, so a text can still be
 * built for it.
 */
#include "core/control_settings.h"

#include <algorithm>

#include "core/control_word.h"
#include "core/errors.h"

namespace {

// Serves both tables, since the entries of each are TControlSetting.
unsigned CodeOf(const auto& settings, std::string_view name) {
  const auto found = std::ranges::find(settings, name, &TControlSetting::name);
  if (found == settings.end()) throw TWorkbenchError("unknown setting " + std::string(name));
  return found->code;
}

}  // namespace

unsigned PrecisionCode(std::string_view name) { return CodeOf(PrecisionSettings, name); }
unsigned RoundingCode(std::string_view name) { return CodeOf(RoundingSettings, name); }

std::string RoundingName(unsigned code) {
  const auto found = std::ranges::find(RoundingSettings, code, &TControlSetting::code);
  return found == RoundingSettings.end() ? std::to_string(code) : std::string(found->name);
}

std::string PrecisionName(unsigned code) {
  const auto found = std::ranges::find(PrecisionSettings, code, &TControlSetting::code);
  return found == PrecisionSettings.end() ? std::to_string(code) : std::string(found->name);
}

void ApplyControlChoice(const TControlChoice& choice) {
  ApplyPrecisionControl(PrecisionCode(choice.precision));
  ApplyRoundingControl(RoundingCode(choice.rounding));
}

std::vector<TControlChoice> AllControlChoices() {
  std::vector<TControlChoice> all;
  // The rounding changes fastest: the first four entries share the first precision.
  for (const auto& precision : PrecisionSettings)
    for (const auto& rounding : RoundingSettings)
      all.push_back({std::string(precision.name), std::string(rounding.name)});
  return all;
}
