// Entry point: --version and --help are answered first, without a display; otherwise the x87
// unit is set up before anything else, then MainForm runs until it is closed.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QString>
#include <QStringList>

#include "app/information_options.h"
#include "core/control_word.h"
#include "core/x87_fault.h"
#include "ui/main_form.h"
#include "ui/png_icon.h"

namespace {

// Qt reports a missing or unreachable display with a few warnings and then aborts. While the
// application starts, its messages are held back; if it cannot start, one line says why.
std::vector<QString> heldMessages;

void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    std::fputs("roundbench: cannot open the window: no usable display "
               "(set DISPLAY or WAYLAND_DISPLAY to a running display, or QT_QPA_PLATFORM)\n",
               stderr);
    std::_Exit(EXIT_FAILURE);
  }
  heldMessages.push_back(qFormatLogMessage(type, context, message));
}

// The program's icon at every size the build rendered into the :/icons resource; the desktop
// entry's name lets the task bar match the window to the installed entry and its icon.
void SetProgramIcon() {
  QStringList sizes;
  for (QDirIterator it(":/icons", QDir::Files, QDirIterator::Subdirectories); it.hasNext();) sizes << it.next();
  QApplication::setWindowIcon(PngIcon(sizes));
  QGuiApplication::setDesktopFileName("roundbench");
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = AnswerInformationOption(argc, argv)) return *status;

  InstallX87FaultHandler();
  StartupInitialise();

  qInstallMessageHandler(HoldStartupMessage);
  QApplication application(argc, argv);
  qInstallMessageHandler(nullptr);
  for (const QString& message : heldMessages) std::fprintf(stderr, "%s\n", qPrintable(message));
  heldMessages.clear();
  SetProgramIcon();

  TMainForm MainForm;
  MainForm.show();
  return application.exec();
}
