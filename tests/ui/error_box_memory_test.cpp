// What a user pays for error boxes on X11: the workbench started on the X server of DISPLAY,
// and driven through the server as a person would, many times: X clicked and typed anew ("abc"
// and "1e30" in turn, the text and the x87 fault errors), "Develop" clicked, the error box
// closed with Return. The resident size and the count of
// X shared-memory mappings (/memfd:xorg) of the workbench's process after the boxes are set
// against the same figures before them, once the first boxes have made what is made once.
// Usage: error_box_memory_test PROGRAM [WARM-UP BOXES [BOXES]]; exit status 0 within the
// bounds, 1 beyond them, 2 when the program cannot be driven.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

#include "x11/x_client.h"

namespace {

using namespace std::chrono_literals;

constexpr xcb_keysym_t Return = 0xff0d, BackSpace = 0xff08, End = 0xff57;

// The controls' centres in the window's client area.
constexpr int XEditX = 24 + 121 / 2, XEditY = 72 + 21 / 2;
constexpr int DevelopX = 48 + 75 / 2, DevelopY = 144 + 25 / 2;

// Bounds. A new box made whenever no window was active at an error (X often has not given the
// focus back yet when the next click comes) left its predecessor behind, some 15 to 30 KB and
// an X shared-memory segment for its backing store each time. The allowance covers the X
// field's undo history (its every key is kept) and what the heap settles to.
constexpr long MostGrowthPerBoxBytes = 4000;
constexpr int MostNewSharedMemoryMappings = 2;

struct TMemory {
  long residentKiB = -1;
  int sharedMemoryMappings = 0;
};

TMemory MemoryOf(pid_t pid) {
  TMemory memory;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) memory.residentKiB = std::stol(line.substr(6));
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("/memfd:xorg") != std::string::npos) ++memory.sharedMemoryMappings;
  return memory;
}

[[noreturn]] void GiveUp(pid_t pid, const char* why, int box) {
  std::fprintf(stderr, "FAIL: %s (box %d)\n", why, box);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: error_box_memory_test PROGRAM [WARM-UP BOXES [BOXES]]\n");
    return 2;
  }
  const int warmUp = argc > 2 ? std::atoi(argv[2]) : 30;
  const int boxes = argc > 3 ? std::atoi(argv[3]) : 600;

  TXClient x;
  const pid_t pid = x.Start({argv[1]});
  const TXClient::TMapped window = x.WaitForMapped(pid, 20s);
  if (window.window == XCB_WINDOW_NONE) GiveUp(pid, "the window did not come up", 0);
  int left = 0, top = 0;
  x.Origin(window.window, left, top);

  // X emptied of its start-up value.
  x.Click(left + XEditX, top + XEditY);
  x.Key(End);
  for (int key = 0; key < 32; ++key) x.Key(BackSpace);

  TMemory before;
  for (int box = 1; box <= warmUp + boxes; ++box) {
    // X typed anew: "abc" (not a number) and "1e30" (an x87 fault) in turn.
    x.Click(left + XEditX, top + XEditY);
    x.Key(End);
    for (int key = 0; key < 4; ++key) x.Key(BackSpace);
    x.Type(box % 2 ? "abc" : "1e30");
    x.Click(left + DevelopX, top + DevelopY);
    const TXClient::TMapped shown = x.WaitForMapped(pid, 10s);
    if (shown.window == XCB_WINDOW_NONE) GiveUp(pid, "Develop showed no error box", box);
    // Return goes to the window with the input focus: the box once it has taken it.
    if (!x.WaitForFocus(shown.window, 10s)) GiveUp(pid, "the error box did not take the focus", box);
    x.Key(Return);
    if (!x.WaitForUnmapped(shown.window, 10s)) GiveUp(pid, "Return did not close the error box", box);
    if (box == warmUp) {
      std::this_thread::sleep_for(200ms);
      before = MemoryOf(pid);
    }
  }
  std::this_thread::sleep_for(200ms);
  const TMemory after = MemoryOf(pid);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);

  const long growth = after.residentKiB - before.residentKiB;
  const double perBox = static_cast<double>(growth) * 1024 / boxes;
  std::printf(
      "%d error boxes after %d: resident size %ld -> %ld KiB (%+ld KiB, %.0f bytes a box), "
      "/memfd:xorg mappings %d -> %d\n",
      boxes, warmUp, before.residentKiB, after.residentKiB, growth, perBox, before.sharedMemoryMappings,
      after.sharedMemoryMappings);
  bool within = true;
  if (growth * 1024 > MostGrowthPerBoxBytes * boxes) {
    std::printf("FAIL: the resident size grew by more than %ld bytes a box\n", MostGrowthPerBoxBytes);
    within = false;
  }
  if (after.sharedMemoryMappings > before.sharedMemoryMappings + MostNewSharedMemoryMappings) {
    std::printf("FAIL: more than %d new X shared-memory mappings\n", MostNewSharedMemoryMappings);
    within = false;
  }
  return within ? 0 : 1;
}
