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
// flushed before the fork, so that a child ending through exit() writes nothing twice. The call
// blocks until the child has ended.
//
// The child never shares the caller's standard output, which may be a JSON document on its way
// to a script: its file descriptor 1 is a pipe that the caller drains and counts (outputBytes),
// so a routine that prints is reported, not mixed into the caller's output. Its stderr is the
// caller's. The child leads a process group of its own, and the whole group is killed when the
// call returns, however the child ended (and when the caller is ended by SIGINT, SIGTERM or
// SIGHUP meanwhile, unless it ignores them; when the caller is killed outright the child is
// killed too, PR_SET_PDEATHSIG, but not what the child started): a process the routine started
// does not outlive the run. A routine that starts one is an error of the run even when the child
// itself returned. The caller becomes a subreaper (PR_SET_CHILD_SUBREAPER) so as to reap them.
#pragma once

#include <cstdint>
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
  //   "the routine started a process that did not end"   one was left in the child's process
  //                                                      group after the child ended (killed)
  //   "the routine forked the process"                   it called fork(), and the copy ended
  //   "the routine started a process"                    another way (clone), and it ended
  //   the message of an exception the work threw (a std::exception's what())
  //   "cannot run the routine in a child process: ..."   fork or pipe failed
  std::string failure;
  std::uint64_t outputBytes = 0;  // what the child wrote to its standard output
};

// "the routine wrote 12 bytes to standard output", or none when it wrote nothing.
std::optional<std::string> OutputNotice(std::uint64_t outputBytes);

// Runs `work` in a child process, stopped after `limitSeconds`.
TIsolatedText RunIsolatedText(const std::function<std::string()>& work, int limitSeconds);

template <typename T>
struct TIsolated {
  std::optional<T> result;
  std::string failure;  // as TIsolatedText's
  std::uint64_t outputBytes = 0;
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
  TIsolated<T> outcome{std::nullopt, text.failure, text.outputBytes};
  if (text.result && text.result->size() == sizeof(T)) {
    T result;
    std::memcpy(static_cast<void*>(&result), text.result->data(), sizeof result);
    outcome.result = result;
  }
  return outcome;
}
