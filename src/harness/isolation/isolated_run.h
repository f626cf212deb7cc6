// One unit of work on a routine from outside the program (a validation, a timed run), run in a
// child process of its own, so that a routine that crashes, ends the process or never returns
// cannot take the caller down with it.
//
// Use: put the routine in its slot and run the work inside the lambda; return what the parent
// needs as a trivially copyable struct, which travels back through a pipe as bytes.
//
//   struct TOutcome { TWidthReport report; bool fault; };
//   const TIsolated<TOutcome> run = RunIsolated<TOutcome>(
//       [&] {
//         InstallCandidate(candidate);
//         return TOutcome{ValidateWidth(width, TCallCheck::Checked), TakeRecordedX87Fault()};
//       },
//       limitSeconds);
//   if (!run.result) ReportError(label + ": " + run.failure);   // no result: say why
//
// Results that are not trivially copyable go back as text with RunIsolatedText (a JSON
// document, for instance). The child is a fork of the caller: it starts with the caller's
// memory, slots, loaded libraries, signal handlers and x87 control word, and changes none of the
// caller's. The caller must be single-threaded at the call. Its stdout and stdio buffers are
// flushed before the fork, so that a child ending through exit() writes nothing twice; the work
// itself should print nothing. The call blocks until the child has ended.
#pragma once

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

// The default bound of one unit of work, in seconds.
inline constexpr int DefaultIsolatedSeconds = 600;

struct TIsolatedText {
  std::optional<std::string> result;  // what the work returned, when it returned
  // Otherwise why not, for "<label>: <failure>":
  //   "the routine crashed (SIGSEGV)"                    the child died of a signal
  //   "the routine ended the process (status 3)"         it exited before the work returned
  //   "the routine did not finish within 600 s"          the watchdog killed it (SIGKILL)
  //   the message of an exception the work threw (a std::exception's what())
  //   "cannot run the routine in a child process: ..."   fork or pipe failed
  std::string failure;
};

// Runs `work` in a child process, stopped after `limitSeconds`.
TIsolatedText RunIsolatedText(const std::function<std::string()>& work, int limitSeconds);

template <typename T>
struct TIsolated {
  std::optional<T> result;
  std::string failure;  // as TIsolatedText's
};

template <typename T, typename Work>
TIsolated<T> RunIsolated(Work&& work, int limitSeconds) {
  static_assert(std::is_trivially_copyable_v<T>, "the result travels back as bytes");
  const TIsolatedText text = RunIsolatedText(
      [&work] {
        const T result = work();
        return std::string(reinterpret_cast<const char*>(&result), sizeof result);
      },
      limitSeconds);
  TIsolated<T> outcome{std::nullopt, text.failure};
  if (text.result && text.result->size() == sizeof(T)) {
    T result;
    std::memcpy(static_cast<void*>(&result), text.result->data(), sizeof result);
    outcome.result = result;
  }
  return outcome;
}
