// A client of the X server that starts a program, sees its top-level windows come and go, and
// gives it input as a person would: XTest pointer clicks and key presses, which reach the
// program through the server like a real mouse's and keyboard's. Used by the tests that drive
// the workbench on a private Xvfb and by the window start-up benchmark.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

class TXClient {
 public:
  using TClock = std::chrono::steady_clock;

  // Connects to $DISPLAY and watches the root window's children; exits with status 2, saying
  // why, when there is no X server to reach.
  TXClient();
  ~TXClient();
  TXClient(const TXClient&) = delete;
  TXClient& operator=(const TXClient&) = delete;

  // Starts `arguments` (the program first) with its standard output and error on /dev/null.
  pid_t Start(const std::vector<std::string>& arguments);

  struct TMapped {
    xcb_window_t window = XCB_WINDOW_NONE;  // none when nothing was mapped in time
    TClock::time_point at;                  // when this client learnt of it
  };
  // Waits up to `timeout` for a top-level window of process `pid` to be mapped; windows mapped
  // before the call are not seen again once an earlier wait has passed them.
  TMapped WaitForMapped(pid_t pid, std::chrono::milliseconds timeout);
  // Waits up to `timeout` until `window` (or a window within it) has the input focus.
  bool WaitForFocus(xcb_window_t window, std::chrono::milliseconds timeout);
  // Waits up to `timeout` for `window` to be unmapped or destroyed.
  bool WaitForUnmapped(xcb_window_t window, std::chrono::milliseconds timeout);
  // Discards the events received so far, after a round trip to the server.
  void Drain();

  // The window's top left corner on the screen.
  void Origin(xcb_window_t window, int& x, int& y);
  // Makes the root window plain black, so that a window's first paint shows on it.
  void BlackenRoot();
  // The pixel at (x, y) on the screen, as the server holds it.
  std::uint32_t PixelAt(int x, int y);
  // Waits up to `timeout` until the pixel at (x, y) is no longer `was`; returns when this client
  // saw it change, or nothing.
  std::optional<TClock::time_point> WaitForPixelChange(int x, int y, std::uint32_t was,
                                                       std::chrono::milliseconds timeout);
  // Moves the pointer to (x, y) on the screen and clicks the left button there.
  void Click(int x, int y);
  // Presses and releases the key that gives `keysym`, with Shift held when the keyboard gives
  // it shifted.
  void Key(xcb_keysym_t keysym);
  void Type(const std::string& text);  // printable ASCII, one key per character
  // Waits until the server has handled every request sent so far.
  void Sync();

 private:
  xcb_generic_event_t* NextEvent(TClock::time_point deadline);
  pid_t PidOf(xcb_window_t window);
  void FakeInput(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0);

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_atom_t netWmPid_;
  std::vector<xcb_keysym_t> keysyms_;  // the keyboard mapping, keysymsPerKeycode_ for each code
  int keysymsPerKeycode_ = 0;
  int minKeycode_ = 0;
};
