#include "harness/isolation/loaded_candidate.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include <dlfcn.h>

#include "core/candidates.h"
#include "core/errors.h"
#include "core/text_format.h"

namespace {

constexpr std::string_view RequestForm = "PATH:SYMBOL:WIDTH[:LABEL]";

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// A byte of a label that would let it pass for something else on a line of the report: white
// space (a label is one field, the lines part fields with tabs) and control characters (a
// newline makes a fake line, ESC drives the terminal), C1 controls in UTF-8 included.
bool Unprintable(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte <= 0x20 || byte == 0x7F) return true;
  return byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) <= 0x9F &&
         static_cast<unsigned char>(text[at + 1]) >= 0x80;
}

// The label as a message may show it: what Unprintable refuses as \xNN.
std::string Shown(std::string_view text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!Unprintable(text, at)) {
      shown += text[at];
      continue;
    }
    const std::size_t length = static_cast<unsigned char>(text[at]) == 0xC2 ? 2 : 1;
    for (std::size_t byte = at; byte < at + length; ++byte)
      shown += "\\x" + HexDigits(static_cast<unsigned char>(text[byte]), 2);
    at += length - 1;
  }
  return shown;
}

void CheckLabel(std::string_view text, std::string_view label) {
  for (std::size_t at = 0; at < label.size(); ++at)
    if (Unprintable(label, at))
      throw TWorkbenchError(Quoted(Shown(text)) + ": the LABEL " + Quoted(Shown(label)) +
                            " holds white space or a control character");
}

TSweepWidth ParseWidth(std::string_view text) {
  if (const auto width = WidthNamed(text)) return *width;
  throw TWorkbenchError(Quoted(text) + " is not a width: use extended, double or single");
}

template <typename Function>
Function RoutineAs(const TLoadedCandidate& candidate) {
  if (const auto* routine = std::get_if<Function>(&candidate.routine)) return *routine;
  throw TWorkbenchError(candidate.label + " is a " + std::string(RoundWidthName(candidate.Width())) + " routine");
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
      CheckLabel(text, label);
      text = text.substr(0, last);
    } else {
      // A width further left with more than one field after it: the LABEL holds a colon.
      for (std::size_t colon = text.rfind(':', before == std::string_view::npos ? 0 : before);
           colon != std::string_view::npos && colon > 0; colon = text.rfind(':', colon - 1)) {
        const std::size_t next = text.find(':', colon + 1);
        if (WidthNamed(text.substr(colon + 1, next - colon - 1)) &&
            text.rfind(':', colon - 1) != std::string_view::npos)
          throw TWorkbenchError(Quoted(Shown(text)) + ": the LABEL " + Quoted(Shown(text.substr(next + 1))) +
                                " after the width holds ':'");
      }
    }
  }
  const std::size_t widthColon = text.rfind(':');
  const std::size_t symbolColon = widthColon == std::string_view::npos || widthColon == 0
                                      ? std::string_view::npos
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
  if (symbol == nullptr) throw TWorkbenchError("No symbol " + Quoted(request.symbol) + " in " + Quoted(request.path));

  TLoadedCandidate candidate{request.label.empty() ? request.symbol : request.label, {}};
  switch (request.width) {
    case TSweepWidth::Extended:
      candidate.routine = reinterpret_cast<TRoundExtendedFunction>(symbol);
      break;
    case TSweepWidth::Double:
      candidate.routine = reinterpret_cast<TRoundDoubleFunction>(symbol);
      break;
    case TSweepWidth::Single:
      candidate.routine = reinterpret_cast<TRoundSingleFunction>(symbol);
      break;
  }
  return candidate;
}

TLoadedCandidate LoadCandidate(std::string_view text) { return LoadCandidate(ParseLoadRequest(text)); }

TRoundExtendedFunction TLoadedCandidate::Extended() const { return RoutineAs<TRoundExtendedFunction>(*this); }
TRoundDoubleFunction TLoadedCandidate::Double() const { return RoutineAs<TRoundDoubleFunction>(*this); }
TRoundSingleFunction TLoadedCandidate::Single() const { return RoutineAs<TRoundSingleFunction>(*this); }

void InstallLoadedCandidate(const TLoadedCandidate& candidate) {
  switch (candidate.Width()) {
    case TSweepWidth::Extended:
      RoundExtendedFunction = candidate.Extended();
      break;
    case TSweepWidth::Double:
      RoundDoubleFunction = candidate.Double();
      break;
    case TSweepWidth::Single:
      RoundSingleFunction = candidate.Single();
      break;
  }
}
