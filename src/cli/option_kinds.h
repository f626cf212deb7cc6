// The kinds of value an option takes, each checked one way: a number in a range, one of a few
// names, the --json flag (the files and folders are declared in declared_files.h).
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Lets `option` take only a number from `low` to `high`, the message naming the option and the
// range ("--cpu: '1.5' is not a whole number from 0 to 1023"). For a whole-number type the text
// is decimal digits alone (a '-' before them where the range has negative numbers): no sign, no
// point, no exponent, no white space, no number too large for the type; for double a finite
// number (no NaN, no infinity). Returns the option. For int, unsigned, std::uint64_t and double
// (instantiated in option_kinds.cpp).
template <typename T>
CLI::Option* RequireNumberIn(CLI::Option* option, T low, T high);

// `name` TYPE: a number from `low` to `high` into `value` (a T, or an optional one that stays
// empty unless given).
template <typename Value, typename T>
CLI::Option* AddNumberOption(CLI::App& command, std::string name, Value& value, std::string type, T low, T high,
                             std::string help) {
  return RequireNumberIn(command.add_option(std::move(name), value, std::move(help)), low, high)
      ->type_name(std::move(type));
}

// --json: one JSON document on stdout instead of the lines.
CLI::Option* AddJsonFlag(CLI::App& command, bool& json);

// `name` A|B|C: one of `names` into `value`; the help shows them as "A|B|C:{A,B,C}".
template <typename Value>
CLI::Option* AddChoiceOption(CLI::App& command, std::string name, Value& value, const std::vector<std::string>& names,
                             std::string help) {
  std::string type;
  for (const std::string& choice : names) type.append(type.empty() ? "" : "|").append(choice);
  return command.add_option(std::move(name), value, std::move(help))->check(CLI::IsMember(names))->type_name(type);
}
