#include "harness/isolation/checked_run.h"

TIsolatedText RunCheckedText(std::optional<int> isolatedSeconds, const std::function<std::string(TCallCheck)>& work) {
  if (isolatedSeconds) return RunIsolatedText([&work] { return work(TCallCheck::Checked); }, *isolatedSeconds);
  try {
    return {work(TCallCheck::Unchecked), {}};
  } catch (const TWorkbenchError& error) {
    return {std::nullopt, error.what()};
  }
}
