#include "app/font_load.h"

#include <QFontDatabase>
#include <QStringList>
#include <fontconfig/fontconfig.h>

#include <pthread.h>
#include <sched.h>

namespace {

// Left to the scheduler, the new thread often shares the main thread's processor for the
// milliseconds that matter: measured on a 15-processor machine, Qt's start-up then took 2 to 4 ms
// longer, as long as the fonts take, and nothing was won. Moved off the main thread's processor
// at once (where the process may run on another), it runs beside it.
void KeepOffThisProcessor(std::thread& thread) {
  cpu_set_t processors;
  if (pthread_getaffinity_np(pthread_self(), sizeof processors, &processors) != 0) return;
  const int here = sched_getcpu();
  if (here < 0 || !CPU_ISSET(here, &processors) || CPU_COUNT(&processors) < 2) return;
  CPU_CLR(here, &processors);
  pthread_setaffinity_np(thread.native_handle(), sizeof processors, &processors);
}

}  // namespace

// FcInit makes the configuration fontconfig's current one, which Qt's font database then reads.
// The database locks itself while it is filled, so the main thread waits at its first question
// rather than race with it.
TFontLoad::TFontLoad()
    : loader_([made = applicationMade_.get_future()]() mutable {
        FcInit();
        if (made.get()) QFontDatabase::families();
      }) {
  KeepOffThisProcessor(loader_);
}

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
