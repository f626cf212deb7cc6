/*
 * Attaches a check to an option that reads its text as a 64-bit decimal number and refuses it
 * below a given minimum.
 */
#include "cli/whole_number_option.h"

#include <CLI/CLI.hpp>

#include <limits>
#include <optional>
#include <string>

#include "core/decimal_text.h"

CLI::Option* RequireWholeNumberFrom(CLI::Option* option, std::uint64_t least) {
  return option->check(CLI::Validator(
      [least](std::string& text) -> std::string {
        const std::optional<std::uint64_t> value = DecimalUint64(text);
        // With `least` 1, "0" is a number but fails the second test.
        if (!value || *value < least)
          return "'" + text + "' is not a whole number from " + std::to_string(least) + " to " +
                 std::to_string(std::numeric_limits<std::uint64_t>::max());
        // To CLI11 an empty message means the text is valid.
        return {};
      },
      "", ""));
}
