#include "ui/application_errors.h"

#include <QApplication>
#include <QFileInfo>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <exception>

#include "core/control_word.h"
#include "core/x87_fault.h"

QString ApplicationTitleOf(const QString& programPath) {
  const QString fileName = QFileInfo(programPath).fileName();
  const QString name = fileName.left(fileName.indexOf(QLatin1Char('.')));
  if (name.isEmpty()) return name;
  return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() { return ApplicationTitleOf(QCoreApplication::applicationFilePath()); }

namespace {

// A quoted text (a typed X, up to the field's 32,767 characters) longer than this is shown as
// its first and last characters around an ellipsis.
constexpr qsizetype LongestQuotedText = 300;

// The quoted text runs from the message's first quote to its last, so quotes typed within it
// belong to it.
QString ShortenQuotedText(const QString& message) {
  const qsizetype open = message.indexOf(QLatin1Char('\''));
  const qsizetype close = message.lastIndexOf(QLatin1Char('\''));
  if (open < 0 || close - open - 1 <= LongestQuotedText) return message;
  qsizetype headEnd = open + 1 + LongestQuotedText / 2;
  qsizetype tailStart = close - LongestQuotedText / 2;
  if (message[headEnd - 1].isHighSurrogate()) --headEnd;  // never half a character
  if (message[tailStart].isLowSurrogate()) ++tailStart;
  return message.left(headEnd) + QChar(0x2026) + message.mid(tailStart);
}

}  // namespace

QString ErrorBoxText(const QString& message) {
  const QString text = ShortenQuotedText(message);
  if (!text.isEmpty() && text.back() > QLatin1Char('.')) return text + QLatin1Char('.');
  return text;
}

namespace {

// Qt's message box keeps its label as wide as the label's longest word, past the box's edge
// when the word is wider than the screen, so a long run without a blank gets a zero-width
// break opportunity after every so many characters.
constexpr qsizetype LongestUnbrokenRun = 60;

QString WithBreakOpportunities(const QString& text) {
  QString broken;
  qsizetype run = 0;
  for (const QChar c : text) {
    run = c.isSpace() ? 0 : run + 1;
    if (run > LongestUnbrokenRun && !c.isLowSurrogate()) {
      broken += QChar(0x200B);
      run = 1;
    }
    broken += c;
  }
  return broken;
}

// Qt's message box grows to the screen's width on a screen up to 1024 pixels wide and then adds
// its window frame. Once Qt has sized it, the box is narrowed to the screen's available width
// less its frame, with the height its wrapped text then needs, and moved within the screen.
class TErrorBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    FitOnScreen();
  }

 private:
  void FitOnScreen() {
    const QRect area = screen()->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    const int fitting = area.width() - frame.width();
    if (width() > fitting) {
      const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(fitting) : this->height();
      setFixedSize(fitting, std::min(height, area.height() - frame.height()));
    }
    QRect placed(frameGeometry().topLeft(), size() + frame);
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    move(placed.topLeft());
  }
};

}  // namespace

// One box serves every error, over the window that was active when it was made, and goes
// with that window. There is never more than one: each box holds a native window with its
// X shared-memory backing store and its icon's pixmap. Just after a box closes, X has often not
// yet given the focus back, so no window is active: the box then serves as it is. Only another
// active window makes a new box, and the old one goes.
void ShowErrorBox(const QString& message) {
  static QPointer<TErrorBox> box;
  QWidget* window = QApplication::activeWindow();
  if (box != nullptr && window == box) window = box->parentWidget();  // the box itself, closed
  if (box != nullptr && window != nullptr && box->parentWidget() != window) delete box;
  if (box == nullptr) {
    box = new TErrorBox(QMessageBox::Critical, QString(), QString(), QMessageBox::Ok, window);
    box->setTextFormat(Qt::PlainText);  // a typed "<b>" is shown as typed
    box->setWindowModality(Qt::ApplicationModal);
  }
  box->setWindowTitle(ApplicationTitle());
  box->setText(WithBreakOpportunities(ErrorBoxText(message)));
  box->exec();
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
