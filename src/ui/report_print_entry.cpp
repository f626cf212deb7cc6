// The print module's entry point (see report_print_module.h): the C boundary that the window
// program calls through dlsym. No exception crosses it.
#include <cstring>
#include <exception>

#include "ui/report_print.h"
#include "ui/report_print_module.h"

extern "C" __attribute__((visibility("default"))) int RoundbenchPrintReport(const QTextDocument* pane, char* message,
                                                                            int messageSize) {
  const char* what = "Unknown exception";
  try {
    return PrintReport(*pane);
  } catch (const std::exception& error) {
    what = error.what();
  } catch (...) {
  }
  if (messageSize > 0) {
    std::strncpy(message, what, static_cast<std::size_t>(messageSize) - 1);
    message[messageSize - 1] = '\0';
  }
  return -1;
}
