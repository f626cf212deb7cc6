#pragma once
// Reading the system's fonts costs a few milliseconds that Qt would otherwise spend on the main
// thread, before the window can map, when its first control measures text: fontconfig's XML
// configuration and caches, then Qt's font database filled from them. Here a thread of its own
// reads the configuration while Qt loads its plugins and connects to the display, then fills
// the font database while the main thread goes on (main starts the accessibility bridge then).
#include <future>
#include <thread>

class TFontLoad {
 public:
  TFontLoad();  // starts reading the configuration
  ~TFontLoad();
  TFontLoad(const TFontLoad&) = delete;
  TFontLoad& operator=(const TFontLoad&) = delete;

  // The application exists: the font database may now be filled.
  void ApplicationMade();
  // Waits until the fonts are read; call before anything measures text. Without the wait, text
  // measured while fontconfig still reads its files would have it read a second configuration
  // on the main thread (it keeps the first one made), at the cost this saves.
  void Wait();

 private:
  std::promise<bool> applicationMade_;  // false: the database is not to be filled
  bool told_ = false;
  std::thread loader_;  // declared last: it starts with the promise made
};
