// Icons made at their first use: nothing is drawn when the icon is made or copied, the picture is
// made once for all copies, and it answers as the icon made directly would.
#include "ui/deferred_icon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

QIcon RedSquare() {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.fillRect(2, 2, 12, 12, Qt::red);
  return QIcon(picture);
}

TEST(DeferredIcon, IsMadeOnceAtItsFirstUseForEveryCopy) {
  int made = 0;
  const QIcon icon = DeferredIcon([&made] {
    ++made;
    return RedSquare();
  });
  const QIcon copy = icon;
  EXPECT_EQ(made, 0);

  const QImage picture = copy.pixmap(16).toImage();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(picture, RedSquare().pixmap(16).toImage());
  EXPECT_EQ(icon.pixmap(16).toImage(), picture);
  EXPECT_EQ(QIcon(icon).pixmap(16, QIcon::Disabled).toImage(), RedSquare().pixmap(16, QIcon::Disabled).toImage());
  EXPECT_EQ(made, 1);
}

TEST(DeferredIcon, AnswersAsTheIconItMakes) {
  const QIcon deferred = DeferredIcon(RedSquare);
  const QIcon direct = RedSquare();
  EXPECT_FALSE(deferred.isNull());
  EXPECT_EQ(deferred.availableSizes(), direct.availableSizes());
  EXPECT_EQ(deferred.actualSize(QSize(32, 32)), direct.actualSize(QSize(32, 32)));
  EXPECT_NE(deferred.pixmap(16, QIcon::Disabled).toImage(), deferred.pixmap(16).toImage());

  QImage painted(16, 16, QImage::Format_ARGB32_Premultiplied);
  painted.fill(Qt::transparent);
  QPainter painter(&painted);
  deferred.paint(&painter, painted.rect());
  painter.end();
  EXPECT_EQ(painted.pixelColor(8, 8), QColor(Qt::red));

  EXPECT_TRUE(DeferredIcon([] { return QIcon(); }).isNull());
}

}  // namespace
