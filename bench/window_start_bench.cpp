// How long the workbench takes from exec to its window mapped on an X server, against the
// smallest Qt Widgets program opening a window of the same size (hello_window.cpp), the two
// started in turn in every round (which goes first alternates), so that the load of a shared
// machine falls on both alike. The time runs from just before fork to the MapNotify of the
// program's top-level window, seen by this process as a client of the same server; the window
// is told apart by its _NET_WM_PID. Also counts the shared objects each program has mapped at
// that moment. Runs itself on a private Xvfb display (scripts/on-xvfb.sh) unless it already is
// on one. Usage: bench_window_start [ROUNDS [PROGRAM]]; PROGRAM defaults to the built workbench.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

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

class TXServer {
 public:
  TXServer() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) {
      std::fprintf(stderr, "bench_window_start: cannot connect to the X server\n");
      std::exit(2);
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    const char name[] = "_NET_WM_PID";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr),
        &std::free);
    netWmPid_ = atom->atom;
    xcb_flush(connection_);
  }
  ~TXServer() { xcb_disconnect(connection_); }
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;

  // Starts `program` and waits until a top-level window of its process is mapped.
  std::optional<TStart> Start(const std::string& program) {
    Drain();
    const TClock::time_point started = TClock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::optional<TStart> start;
    while (!start) {
      const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(WaitForEvent(), &std::free);
      if (event == nullptr) break;
      if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
      const TClock::time_point mapped = TClock::now();
      const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
      if (map->override_redirect || PidOf(map->window) != pid) continue;
      start = TStart{std::chrono::duration<double, std::milli>(mapped - started).count(), SharedObjectsOf(pid)};
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return start;
  }

 private:
  // The next event, or null after 20 s without one or when the connection breaks.
  xcb_generic_event_t* WaitForEvent() {
    for (;;) {
      if (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) return event;
      if (xcb_connection_has_error(connection_)) return nullptr;
      pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
      if (poll(&descriptor, 1, 20000) <= 0) return nullptr;
    }
  }

  // Everything the server has sent so far, discarded: the last round's windows going away.
  void Drain() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
  }

  pid_t PidOf(xcb_window_t window) {
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 0, window, netWmPid_, XCB_ATOM_CARDINAL, 0, 1),
                               nullptr),
        &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) return -1;
    return static_cast<pid_t>(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())));
  }

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_atom_t netWmPid_;
};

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
  TXServer server;
  std::vector<double> ratios;
  for (int round = 0; round < WarmUpRounds + rounds; ++round) {
    double times[2];
    for (int turn = 0; turn < 2; ++turn) {
      const int which = (turn + round) % 2;
      const std::optional<TStart> start = server.Start(programs[which].path);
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
