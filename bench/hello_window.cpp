// The baseline of the window start-up benchmark: the smallest Qt Widgets program that opens a
// window of the workbench's size, one label saying hello in it.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QLabel window(QStringLiteral("Hello, world"));
  window.setWindowTitle(QStringLiteral("Hello"));
  window.resize(684, 572);
  window.show();
  return application.exec();
}
