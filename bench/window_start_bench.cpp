// How long the workbench takes from exec to its window mapped on an X server, against the
// smallest Qt Widgets program opening a window of the same size (hello_window.cpp), the two
// started in turn in every round (which goes first alternates), so that the load of a shared
// machine falls on both alike. The time runs from just before fork to the MapNotify of the
// program's top-level window, seen by this process as a client of the same server (TXClient);
// the window is told apart by its _NET_WM_PID. Then, on a black root window, to the first paint
// of the window's background showing on the screen: the hello world lays out its text only when
// it paints, the workbench sizes its labels before it shows, so the two figures differ in what
// they hold. Also counts the shared objects each program has mapped at that moment. Runs itself on a private Xvfb
// display (scripts/on-xvfb.sh) unless it already is on one. Usage: bench_window_start [ROUNDS [PROGRAM]]; PROGRAM
// defaults to the built workbench.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "x11/x_client.h"

namespace {

struct TStart {
  double mapped;   // ms from exec to the window mapped
  double painted;  // to its first paint seen on the screen, or -1 when not seen
  std::size_t sharedObjects;
};

// Where the first paint is looked for: a point of the window's background near its top left
// corner, below the workbench's toolbar.
constexpr int PaintProbeX = 5, PaintProbeY = 50;

// The distinct shared objects mapped into process `pid`.
std::size_t SharedObjectsOf(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> objects;
  for (std::string line; std::getline(maps, line);) {
    const std::size_t path = line.find('/');
    if (path != std::string::npos && line.find(".so", path) != std::string::npos) objects.insert(line.substr(path));
  }
  return objects.size();
}

// Starts `program` and waits until a top-level window of its process is mapped.
std::optional<TStart> Start(TXClient& x, const std::string& program) {
  x.Drain();
  const TXClient::TClock::time_point started = TXClient::TClock::now();
  const pid_t pid = x.Start({program});
  const TXClient::TMapped mapped = x.WaitForMapped(pid, std::chrono::seconds(20));
  std::optional<TStart> start;
  if (mapped.window != XCB_WINDOW_NONE) {
    const auto since = [&](TXClient::TClock::time_point at) {
      return std::chrono::duration<double, std::milli>(at - started).count();
    };
    start = TStart{since(mapped.at), -1, SharedObjectsOf(pid)};
    // The root is black: the window's area stays black until the program first paints it.
    int left = 0, top = 0;
    x.Origin(mapped.window, left, top);
    if (const auto painted = x.WaitForPixelChange(left + PaintProbeX, top + PaintProbeY, 0, std::chrono::seconds(5)))
      start->painted = since(*painted);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return start;
}

double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const double at = q * static_cast<double>(values.size() - 1);
  const std::size_t below = static_cast<std::size_t>(at);
  if (below + 1 >= values.size()) return values.back();
  return values[below] + (at - static_cast<double>(below)) * (values[below + 1] - values[below]);
}

struct TProgram {
  const char* name;
  std::string path;
  std::vector<double> mapped, painted;
  std::size_t sharedObjects = 0;
};

void PrintFigures(const char* what, const TProgram (&programs)[2], std::vector<double> TProgram::*times,
                  const std::vector<double>& ratios, bool goal) {
  std::printf("exec to window %s:\n", what);
  for (const TProgram& program : programs)
    std::printf("  %-12s median %6.1f ms  (quartiles %6.1f %6.1f)\n", program.name, Quantile(program.*times, 0.5),
                Quantile(program.*times, 0.25), Quantile(program.*times, 0.75));
  const double ratio = Quantile(ratios, 0.5);
  std::printf("  ratio roundbench / hello world: median %.2f of the rounds' ratios (quartiles %.2f %.2f)", ratio,
              Quantile(ratios, 0.25), Quantile(ratios, 0.75));
  if (goal) std::printf("; goal at most 1.25: %s", ratio <= 1.25 ? "met" : "missed");
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("ON_PRIVATE_XVFB") == nullptr) {
    std::vector<char*> arguments{const_cast<char*>(ROUNDBENCH_ON_XVFB), argv[0]};
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    execv(ROUNDBENCH_ON_XVFB, arguments.data());
    std::perror(ROUNDBENCH_ON_XVFB);
    return 2;
  }
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 40;
  constexpr int WarmUpRounds = 3;
  TProgram programs[] = {{"roundbench", argc > 2 ? argv[2] : ROUNDBENCH_WINDOW_PROGRAM, {}, {}},
                         {"hello world", ROUNDBENCH_HELLO_WINDOW, {}, {}}};
  TXClient x;
  x.BlackenRoot();
  std::vector<double> mappedRatios, paintedRatios;
  for (int round = 0; round < WarmUpRounds + rounds; ++round) {
    TStart starts[2];
    for (int turn = 0; turn < 2; ++turn) {
      const int which = (turn + round) % 2;
      const std::optional<TStart> start = Start(x, programs[which].path);
      if (!start || start->painted < 0) {
        std::fprintf(stderr, "bench_window_start: %s %s within 20 s\n", programs[which].path.c_str(),
                     start ? "painted nothing of its window" : "mapped no window");
        return 2;
      }
      starts[which] = *start;
      programs[which].sharedObjects = start->sharedObjects;
    }
    if (round < WarmUpRounds) continue;
    for (int which = 0; which < 2; ++which) {
      programs[which].mapped.push_back(starts[which].mapped);
      programs[which].painted.push_back(starts[which].painted);
    }
    mappedRatios.push_back(starts[0].mapped / starts[1].mapped);
    paintedRatios.push_back(starts[0].painted / starts[1].painted);
  }

  std::printf("%d rounds in turn on a private Xvfb; shared objects mapped: roundbench %zu, hello world %zu\n", rounds,
              programs[0].sharedObjects, programs[1].sharedObjects);
  PrintFigures("mapped", programs, &TProgram::mapped, mappedRatios, true);
  PrintFigures("first painted", programs, &TProgram::painted, paintedRatios, false);
  return 0;
}
