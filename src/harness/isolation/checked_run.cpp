/*
 * Hands the notice of a routine's output to one process-wide sink.
 */
#include "harness/isolation/checked_run.h"

namespace {

std::function<void(const std::string&)>& OutputSink() {
  // Built on first use, so static initialisers elsewhere may set it.
  static std::function<void(const std::string&)> sink;
  return sink;
}

}  // namespace

void SetRoutineOutputSink(std::function<void(const std::string&)> sink) { OutputSink() = std::move(sink); }

void ReportRoutineOutput(std::string_view label, std::uint64_t outputBytes) {
  // Zero bytes yield no notice, so the sink stays uncalled.
  if (const auto notice = OutputNotice(outputBytes); notice && OutputSink())
    OutputSink()(std::string(label) + ": " + *notice);
}
