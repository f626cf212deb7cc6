// Entry point: --version and --help are answered first, without a display; otherwise the x87
// unit is set up before anything else, the fonts are read on a thread of their own while Qt
// starts, then MainForm runs until it is closed.
#include <QAccessible>
#include <QApplication>
#include <QDirIterator>
#include <QEvent>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/font_load.h"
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
    std::fputs(
        "roundbench: cannot open the window: no usable display "
        "(set DISPLAY or WAYLAND_DISPLAY to a running display, or QT_QPA_PLATFORM)\n",
        stderr);
    std::_Exit(EXIT_FAILURE);
  }
  heldMessages.push_back(qFormatLogMessage(type, context, message));
}

// The program's icon at every size the build rendered into the :/icons resource. Set once the
// window has been painted: the task bar takes the icon up whenever it comes, and the window's
// first paint need not wait for its eight pictures to be read and sent.
void SetProgramIcon() {
  QStringList sizes;
  for (QDirIterator it(":/icons", QDir::Files, QDirIterator::Subdirectories); it.hasNext();) sizes << it.next();
  QApplication::setWindowIcon(PngIcon(sizes));
}

// Runs `action` once the window's first exposure, and with it its first paint, has been handled.
class TAfterFirstPaint : public QObject {
 public:
  TAfterFirstPaint(QWidget& window, std::function<void()> action) : action_(std::move(action)) {
    window.winId();  // the native window, to watch
    window.windowHandle()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && action_) {
      watched->removeEventFilter(this);
      QTimer::singleShot(0, this, std::exchange(action_, nullptr));
    }
    return false;
  }

 private:
  std::function<void()> action_;
};

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = AnswerInformationOption(argc, argv)) return *status;

  InstallX87FaultHandler();
  StartupInitialise();
  TFontLoad fonts;

  qInstallMessageHandler(HoldStartupMessage);
  QApplication application(argc, argv);
  qInstallMessageHandler(nullptr);
  // While the fonts are read, the platform's accessibility bridge is started (on X11 it asks
  // D-Bus for the assistive technology bus); the first control given a text would start it.
  fonts.ApplicationMade();
  QAccessible::isActive();
  for (const QString& message : heldMessages) std::fprintf(stderr, "%s\n", qPrintable(message));
  heldMessages.clear();
  // The desktop entry's name lets the task bar match the window to the installed entry and its
  // icon; before the window is made, which takes it with it on Wayland.
  QGuiApplication::setDesktopFileName("roundbench");

  fonts.Wait();
  TMainForm MainForm;
  const TAfterFirstPaint setIcon(MainForm, SetProgramIcon);
  MainForm.show();
  return application.exec();
}
