// One unit of work on a routine from outside the program (a validation, a timed run), run in a
// child process of its own, so that a routine that crashes, ends the process or never returns
// cannot take the caller down with it.
//
// Use: put the routine in its slot and run the work inside the lambda; return what the parent
// needs, in the one encoding of child_result.h (a trivially copyable struct, text, or a struct
// naming its fields).
//
//   struct TOutcome { TWidthReport report; bool fault; };
//   const TIsolated<TOutcome> run = RunIsolated<TOutcome>(
//       [&] {
//         InstallCandidate(candidate);
//         return TOutcome{ValidateWidth(width, TCallCheck::Checked), TakeRecordedX87Fault()};
//       },
//       limitSeconds);
//   if (run.failure) ReportError(label + ": " + *run.failure);   // no result: say why
//
// The child is a fork of the caller: it starts with the caller's
// memory, slots, loaded libraries, signal handlers and x87 control word, and changes none of the
// caller's. The caller must be single-threaded at the call. Its stdout and stdio buffers are
// flushed before the fork, so that a child ending through exit() writes nothing twice. The call
// blocks until the child has ended.
//
// The child never shares the caller's standard output, which may be a JSON document on its way
// to a script: its file descriptor 1 is a pipe that the caller drains and counts (outputBytes),
// so a routine that prints is reported, not mixed into the caller's output. Its stderr is the
// caller's. The child leads a process group of its own. The caller becomes the subreaper of
// what the child starts (PR_SET_CHILD_SUBREAPER), so that a process the routine started comes
// back to the caller when its parent ends, also one that left the group (setsid): when the call
// returns, however the child ended, the group and every such process are killed, and so they are
// when the caller is ended by SIGINT, SIGTERM, SIGHUP or SIGPIPE meanwhile (ending_signals.h).
// When the caller is killed outright the child is killed too (PR_SET_PDEATHSIG), but not what the
// child started. A routine that starts a process is an error of the run even when the child
// itself returned.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/errors.h"
#include "harness/isolation/child_result.h"

// The default bound of one unit of work, in seconds.
inline constexpr int DefaultIsolatedSeconds = 600;

template <typename T>
struct TIsolated {
  std::optional<T> result;  // what the work returned, when it returned
  // Otherwise why not, for "<label>: <failure>":
  //   "the routine crashed (SIGSEGV)"                    the child died of a signal
  //   "the routine ended the process (status 3)"         it called exit() (or returned from a
  //                                                      thread's start that exits) before
  //                                                      the work returned
  //   "the routine did not finish within 600 s"          the watchdog killed it (SIGKILL)
  //   "the routine started a process that did not end"   one was left after the child ended,
  //                                                      in its group or out of it (killed)
  //   "the routine forked the process"                   it called fork(), and the copy ended
  //   "the routine started a process"                    another way (clone), and it ended
  //   the message of an exception the work threw (a std::exception's what())
  //   "cannot run the routine in a child process: ..."   fork or pipe failed
  std::optional<std::string> failure;
  std::uint64_t outputBytes = 0;  // what the child wrote to its standard output
};

// "the routine wrote 12 bytes to standard output", or none when it wrote nothing.
std::optional<std::string> OutputNotice(std::uint64_t outputBytes);

// Runs `work` in a child process, stopped after `limitSeconds`; the bytes it returns come back.
TIsolated<std::string> RunIsolatedBytes(const std::function<std::string()>& work, int limitSeconds);

template <typename T, typename Work>
TIsolated<T> RunIsolated(Work&& work, int limitSeconds) {
  TIsolated<std::string> bytes = RunIsolatedBytes([&work] { return EncodeResult<T>(work()); }, limitSeconds);
  TIsolated<T> outcome{std::nullopt, std::move(bytes.failure), bytes.outputBytes};
  if (bytes.result) {
    try {
      outcome.result = DecodeResult<T>(*bytes.result);
    } catch (const TWorkbenchError& error) {
      outcome.failure = error.what();
    }
  }
  return outcome;
}
