// The busy pointer as a user sees it on X11: the workbench started on the X server of DISPLAY,
// the pointer over its window, "Benchmark Extended" clicked (one timed run of about 1.6 s, the
// event loop blocked and nothing repainted meanwhile); the pointer the server shows (XFixes' cursor image) must
// change while the command runs and be the window's own pointer again once it has ended.
// Usage: busy_pointer_test PROGRAM [BUSY.pam]: the busy pointer's picture is written to
// BUSY.pam when given. Exit status 0 when it showed, 1 when it did not, 2 when the program could
// not be driven.
#include <xcb/xfixes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>

#include "x11/x_client.h"

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// Client-area places: a bare spot of the window, and Benchmark Extended's centre.
constexpr int BareX = 10, BareY = 450;
constexpr int BenchmarkX = 176 + 121 / 2, BenchmarkY = 464 + 25 / 2;

struct TPointer {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
  bool operator==(const TPointer&) const = default;
};

// The pointer the server shows now.
class TPointerReader {
 public:
  TPointerReader() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) {
      std::fprintf(stderr, "FAIL: cannot reach the X server\n");
      std::exit(2);
    }
    auto* version = xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 4, 0), nullptr);
    if (!version) {
      std::fprintf(stderr, "FAIL: the X server has no XFixes\n");
      std::exit(2);
    }
    std::free(version);
  }
  ~TPointerReader() { xcb_disconnect(connection_); }

  TPointer Now() {
    TPointer pointer;
    auto* image = xcb_xfixes_get_cursor_image_reply(connection_, xcb_xfixes_get_cursor_image(connection_), nullptr);
    if (!image) return pointer;
    pointer.width = image->width;
    pointer.height = image->height;
    const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image);
    pointer.argb.assign(pixels, pixels + image->width * image->height);
    std::free(image);
    return pointer;
  }

 private:
  xcb_connection_t* connection_;
};

// Waits up to `timeout` until `done(pointer)`; returns whether it came.
template <typename Done>
bool WaitForPointer(TPointerReader& reader, Done done, std::chrono::milliseconds timeout, TPointer* seen = nullptr) {
  const auto deadline = TClock::now() + timeout;
  while (TClock::now() < deadline) {
    const TPointer now = reader.Now();
    if (done(now)) {
      if (seen) *seen = now;
      return true;
    }
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// A PAM picture with its alpha, for a person to look at (ImageMagick reads it).
void WritePam(const TPointer& pointer, const char* path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "wb"), std::fclose);
  if (!file) return;
  std::fprintf(file.get(), "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", pointer.width,
               pointer.height);
  for (std::uint32_t pixel : pointer.argb) {
    const unsigned char rgba[] = {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                  static_cast<unsigned char>(pixel), static_cast<unsigned char>(pixel >> 24)};
    std::fwrite(rgba, 1, 4, file.get());
  }
}

[[noreturn]] void End(pid_t pid, int status, const char* message) {
  std::printf("%s\n", message);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: busy_pointer_test PROGRAM [BUSY.pam]\n");
    return 2;
  }
  TXClient x;
  TPointerReader reader;
  const pid_t pid = x.Start({argv[1]});
  const TXClient::TMapped window = x.WaitForMapped(pid, 20s);
  if (window.window == XCB_WINDOW_NONE) End(pid, 2, "FAIL: the window did not come up");
  int left = 0, top = 0;
  x.Origin(window.window, left, top);

  // The pointer over the window, where it is the window's own.
  x.Click(left + BareX, top + BareY);
  x.Sync();
  std::this_thread::sleep_for(300ms);
  const TPointer idle = reader.Now();
  if (idle.argb.empty()) End(pid, 2, "FAIL: the server shows no pointer");

  x.Click(left + BenchmarkX, top + BenchmarkY);
  TPointer busy;
  if (!WaitForPointer(
          reader, [&](const TPointer& now) { return !now.argb.empty() && !(now == idle); }, 5s, &busy))
    End(pid, 1, "FAIL: the pointer did not change while Benchmark Extended ran");
  if (argc > 2) WritePam(busy, argv[2]);
  if (!WaitForPointer(
          reader, [&](const TPointer& now) { return now == idle; }, 90s))
    End(pid, 1, "FAIL: the pointer did not come back once Benchmark Extended had ended");
  End(pid, 0, "ok: the busy pointer showed while Benchmark Extended ran, and went when it ended");
}
