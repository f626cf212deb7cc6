#include "harness/isolation/loaded_candidate.h"

#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "core/candidates.h"
#include "core/errors.h"

namespace {

constexpr std::string_view RequestForm = "PATH:SYMBOL:WIDTH[:LABEL]";

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

TSweepWidth ParseWidth(std::string_view text) {
  if (const auto width = WidthNamed(text)) return *width;
  throw TWorkbenchError(Quoted(text) + " is not a width: use extended, double or single");
}

template <typename Function>
Function RoutineAs(const TLoadedCandidate& candidate) {
  if (const auto* routine = std::get_if<Function>(&candidate.routine)) return *routine;
  throw TWorkbenchError(candidate.label + " is a " + std::string(RoundWidthName(candidate.Width())) +
                        " routine");
}

}  // namespace

TLoadRequest ParseLoadRequest(std::string_view text) {
  // PATH:SYMBOL:WIDTH:LABEL when the field before the last names a width and the last does not.
  std::string label;
  const std::size_t last = text.rfind(':');
  if (last != std::string_view::npos && last > 0 && !WidthNamed(text.substr(last + 1))) {
    const std::size_t before = text.rfind(':', last - 1);
    if (before != std::string_view::npos && WidthNamed(text.substr(before + 1, last - before - 1))) {
      label = std::string(text.substr(last + 1));
      if (label.empty()) throw TWorkbenchError(Quoted(text) + ": the LABEL after the width is empty");
      text = text.substr(0, last);
    }
  }
  const std::size_t widthColon = text.rfind(':');
  const std::size_t symbolColon =
      widthColon == std::string_view::npos || widthColon == 0 ? std::string_view::npos
                                                              : text.rfind(':', widthColon - 1);
  if (symbolColon == std::string_view::npos || symbolColon == 0 || widthColon == symbolColon + 1)
    throw TWorkbenchError(Quoted(text) + " is not of the form " + std::string(RequestForm));
  return {std::string(text.substr(0, symbolColon)),
          std::string(text.substr(symbolColon + 1, widthColon - symbolColon - 1)),
          ParseWidth(text.substr(widthColon + 1)), label};
}

TLoadedCandidate LoadCandidate(const TLoadRequest& request) {
  // dlopen searches the library path for a name without '/'; the user means a file here.
  const std::string path = request.path.find('/') == std::string::npos ? "./" + request.path : request.path;
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) throw TWorkbenchError("No such file: " + Quoted(request.path));
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) throw TWorkbenchError("Cannot load " + Quoted(request.path) + ": " + dlerror());
  // Never closed: the routine may be installed in a slot until the process ends.
  dlerror();
  void* symbol = dlsym(library, request.symbol.c_str());
  if (symbol == nullptr)
    throw TWorkbenchError("No symbol " + Quoted(request.symbol) + " in " + Quoted(request.path));

  TLoadedCandidate candidate{request.label.empty() ? request.symbol : request.label, {}};
  switch (request.width) {
    case TSweepWidth::Extended: candidate.routine = reinterpret_cast<TRoundExtendedFunction>(symbol); break;
    case TSweepWidth::Double: candidate.routine = reinterpret_cast<TRoundDoubleFunction>(symbol); break;
    case TSweepWidth::Single: candidate.routine = reinterpret_cast<TRoundSingleFunction>(symbol); break;
  }
  return candidate;
}

TLoadedCandidate LoadCandidate(std::string_view text) { return LoadCandidate(ParseLoadRequest(text)); }

TRoundExtendedFunction TLoadedCandidate::Extended() const { return RoutineAs<TRoundExtendedFunction>(*this); }
TRoundDoubleFunction TLoadedCandidate::Double() const { return RoutineAs<TRoundDoubleFunction>(*this); }
TRoundSingleFunction TLoadedCandidate::Single() const { return RoutineAs<TRoundSingleFunction>(*this); }

void InstallLoadedCandidate(const TLoadedCandidate& candidate) {
  switch (candidate.Width()) {
    case TSweepWidth::Extended: RoundExtendedFunction = candidate.Extended(); break;
    case TSweepWidth::Double: RoundDoubleFunction = candidate.Double(); break;
    case TSweepWidth::Single: RoundSingleFunction = candidate.Single(); break;
  }
}
