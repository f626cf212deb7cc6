#include "ui/toolbar_pictures.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "ui/deferred_icon.h"
#include "ui/png_icon.h"

namespace {

constexpr int Side = 16;

QPixmap BlankPicture() {
  QPixmap picture(Side, Side);
  picture.fill(Qt::transparent);
  return picture;
}

// A sheet of paper with a folded corner, its top left corner at `left`, `top`.
void DrawPage(QPainter& painter, int left, int top, int width, int height) {
  const QPolygon sheet({{left, top},
                        {left + width - 3, top},
                        {left + width, top + 3},
                        {left + width, top + height},
                        {left, top + height}});
  painter.setPen(QColor(64, 64, 64));
  painter.setBrush(Qt::white);
  painter.drawPolygon(sheet);
  painter.drawLine(left + width - 3, top, left + width - 3, top + 3);
  painter.drawLine(left + width - 3, top + 3, left + width, top + 3);
}

QIcon DrawSaveReportPicture() {
  QPixmap picture = BlankPicture();
  QPainter painter(&picture);
  // The disk: body, metal shutter at the top, label at the bottom.
  painter.setPen(QColor(0, 0, 64));
  painter.setBrush(QColor(32, 64, 160));
  painter.drawRect(5, 5, 10, 10);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(200, 200, 200));
  painter.drawRect(8, 6, 5, 3);
  painter.setBrush(Qt::white);
  painter.drawRect(7, 11, 7, 4);
  // The page, and the arrow carrying it down into the disk.
  DrawPage(painter, 0, 0, 6, 8);
  painter.setPen(QPen(QColor(0, 128, 0), 1));
  painter.drawLine(3, 9, 3, 13);
  painter.drawLine(3, 13, 5, 13);
  painter.drawLine(4, 12, 4, 14);
  return QIcon(picture);
}

QIcon DrawPrintPicture() {
  QPixmap picture = BlankPicture();
  QPainter painter(&picture);
  // The paper going in at the back, the body, the paper coming out in front.
  DrawPage(painter, 4, 0, 8, 6);
  painter.setPen(QColor(48, 48, 48));
  painter.setBrush(QColor(176, 176, 176));
  painter.drawRect(1, 6, 14, 6);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 160, 0));
  painter.drawRect(12, 8, 2, 1);
  painter.setBrush(QColor(48, 48, 48));
  painter.drawRect(3, 10, 10, 1);
  DrawPage(painter, 4, 11, 8, 4);
  return QIcon(picture);
}

QIcon ReadClosePicture() {
  // Qt's own close picture, as its style draws it where no icon theme has one, at the button's
  // 16 pixels and twice that for a doubled scale; the style asked for it only where this Qt
  // keeps the picture elsewhere.
  const QString builtIn = QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-close-%1.png");
  QIcon picture = PngIcon({builtIn.arg(16), builtIn.arg(32)});
  if (picture.isNull()) picture = QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton);
  return picture;
}

}  // namespace

QIcon SaveReportPicture() { return DeferredIcon(DrawSaveReportPicture); }
QIcon PrintPicture() { return DeferredIcon(DrawPrintPicture); }
QIcon ClosePicture() { return DeferredIcon(ReadClosePicture); }
