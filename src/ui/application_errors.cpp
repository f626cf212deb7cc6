#include "ui/application_errors.h"

#include <exception>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "core/control_word.h"
#include "core/x87_fault.h"

QString ApplicationTitleOf(const QString& programPath) {
  const QString fileName = QFileInfo(programPath).fileName();
  const QString name = fileName.left(fileName.indexOf(QLatin1Char('.')));
  if (name.isEmpty()) return name;
  return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() { return ApplicationTitleOf(QCoreApplication::applicationFilePath()); }

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

void ShowErrorBox(const QString& message) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);  // a typed "<b>" is shown as typed
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void HandleEvent(const std::function<void()>& handler) {
  QString message;
  try {
    handler();
    RaiseRecordedX87Fault();
    return;
  } catch (const std::exception& error) {
    message = QString::fromUtf8(error.what());
  } catch (...) {
    message = QStringLiteral("Unknown exception");
  }
  // A fault recorded while another error was on its way still leaves exceptions masked.
  if (TakeRecordedX87Fault()) StartupInitialise();
  // Shown outside the catch: the box runs an event loop of its own.
  ShowErrorBox(message);
}
