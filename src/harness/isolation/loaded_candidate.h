// A candidate routine the user brings in a shared object, named on the command line as
// PATH:SYMBOL:WIDTH[:LABEL], loaded with dlopen and installed in the slot of its width like a built-in one.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/round_unit.h"
#include "harness/sweeps/validation.h"

struct TLoadRequest {
  std::string path;
  std::string symbol;
  TSweepWidth width;
  std::string label;  // empty: the symbol is the label
};

// Splits PATH:SYMBOL:WIDTH[:LABEL] from the right, since PATH may itself hold ':': the form with
// a LABEL when the field before the last names a width and the last does not (so two builds of
// one routine can run side by side under labels of their own). An empty PATH, SYMBOL or LABEL,
// fewer than two ':' or an unknown WIDTH throw TWorkbenchError.
TLoadRequest ParseLoadRequest(std::string_view text);

struct TLoadedCandidate {
  std::string label;  // the request's LABEL or its symbol, used as the report label
  // In the order of TSweepWidth.
  std::variant<TRoundExtendedFunction, TRoundDoubleFunction, TRoundSingleFunction> routine;

  TSweepWidth Width() const { return static_cast<TSweepWidth>(routine.index()); }

  // The routine at its own type; TWorkbenchError when the width is another one.
  TRoundExtendedFunction Extended() const;
  TRoundDoubleFunction Double() const;
  TRoundSingleFunction Single() const;
};

// dlopen(path, RTLD_NOW | RTLD_LOCAL), then dlsym. A PATH without '/' names a file in the current
// directory, not a library on the search path. A missing file, a file the loader refuses or a
// missing symbol throw TWorkbenchError. The library stays loaded for the life of the process, so
// the routine may sit in a slot for as long as the caller likes.
TLoadedCandidate LoadCandidate(const TLoadRequest& request);
TLoadedCandidate LoadCandidate(std::string_view text);

// Assigns the routine to the slot of its width (RoundExtendedFunction, RoundDoubleFunction or
// RoundSingleFunction).
void InstallLoadedCandidate(const TLoadedCandidate& candidate);
