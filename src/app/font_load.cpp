#include "app/font_load.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QStringList>

// FcInit makes the configuration fontconfig's current one, which Qt's font database then reads.
// The database locks itself while it is filled, so the main thread waits at its first question
// rather than race with it.
TFontLoad::TFontLoad()
    : loader_([made = applicationMade_.get_future()]() mutable {
        FcInit();
        if (made.get()) QFontDatabase::families();
      }) {}

TFontLoad::~TFontLoad() {
  if (!told_) applicationMade_.set_value(false);
  if (loader_.joinable()) loader_.join();
}

void TFontLoad::ApplicationMade() {
  if (told_) return;
  told_ = true;
  applicationMade_.set_value(true);
}

void TFontLoad::Wait() {
  ApplicationMade();
  if (loader_.joinable()) loader_.join();
}
