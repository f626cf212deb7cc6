// How long the workbench takes from exec to its window mapped on an X server, against the
// smallest Qt Widgets program opening a window of the same size (hello_window.cpp), the two
// started in turn in every round (which goes first alternates), so that the load of a shared
// machine falls on both alike. The time runs from just before fork to the MapNotify of the
// program's top-level window, seen by this process as a client of the same server (TXClient);
// the window is told apart by its _NET_WM_PID. Also counts the shared objects each program has
// mapped at that moment. Runs itself on a private Xvfb display (scripts/on-xvfb.sh) unless it
// already is on one. Usage: bench_window_start [ROUNDS [PROGRAM]]; PROGRAM defaults to the built workbench.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "x11/x_client.h"

namespace {

struct TStart {
  double milliseconds;
  std::size_t sharedObjects;
};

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
  if (mapped.window != XCB_WINDOW_NONE)
    start = TStart{std::chrono::duration<double, std::milli>(mapped.at - started).count(), SharedObjectsOf(pid)};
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
  std::vector<double> milliseconds;
  std::size_t sharedObjects = 0;
};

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
  TProgram programs[] = {{"roundbench", argc > 2 ? argv[2] : ROUNDBENCH_WINDOW_PROGRAM, {}},
                         {"hello world", ROUNDBENCH_HELLO_WINDOW, {}}};
  TXClient x;
  std::vector<double> ratios;
  for (int round = 0; round < WarmUpRounds + rounds; ++round) {
    double times[2];
    for (int turn = 0; turn < 2; ++turn) {
      const int which = (turn + round) % 2;
      const std::optional<TStart> start = Start(x, programs[which].path);
      if (!start) {
        std::fprintf(stderr, "bench_window_start: %s mapped no window within 20 s\n", programs[which].path.c_str());
        return 2;
      }
      times[which] = start->milliseconds;
      programs[which].sharedObjects = start->sharedObjects;
    }
    if (round < WarmUpRounds) continue;
    for (int which = 0; which < 2; ++which) programs[which].milliseconds.push_back(times[which]);
    ratios.push_back(times[0] / times[1]);
  }

  std::printf("exec to window mapped, %d rounds in turn on a private Xvfb\n", rounds);
  for (const TProgram& program : programs)
    std::printf("%-12s median %6.1f ms  (quartiles %6.1f %6.1f)  %3zu shared objects mapped\n", program.name,
                Quantile(program.milliseconds, 0.5), Quantile(program.milliseconds, 0.25),
                Quantile(program.milliseconds, 0.75), program.sharedObjects);
  const double ratio = Quantile(ratios, 0.5);
  std::printf("ratio roundbench / hello world: median %.2f of the rounds' ratios (quartiles %.2f %.2f); "
              "goal at most 1.25: %s\n",
              ratio, Quantile(ratios, 0.25), Quantile(ratios, 0.75), ratio <= 1.25 ? "met" : "missed");
  return 0;
}
