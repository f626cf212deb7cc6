#include "ui/deferred_icon.h"

#include <QIconEngine>
#include <QPainter>

#include <memory>
#include <optional>
#include <utility>

namespace {

struct TDeferredPicture {
  std::function<QIcon()> make;
  std::optional<QIcon> made;

  const QIcon& Icon() {
    if (!made) made = std::exchange(make, nullptr)();
    return *made;
  }
};

// Every question goes to the icon once it is made, which answers it as it would have from the
// start: its sizes, its scaled pictures and the disabled look Qt derives from the normal one.
class TDeferredIconEngine : public QIconEngine {
 public:
  explicit TDeferredIconEngine(std::shared_ptr<TDeferredPicture> picture) : picture_(std::move(picture)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    picture_->Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return picture_->Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return picture_->Icon().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return picture_->Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return picture_->Icon().availableSizes(mode, state);
  }
  bool isNull() override { return picture_->Icon().isNull(); }
  QString key() const override { return QStringLiteral("roundbench-deferred"); }
  QIconEngine* clone() const override { return new TDeferredIconEngine(picture_); }

 private:
  std::shared_ptr<TDeferredPicture> picture_;
};

}  // namespace

QIcon DeferredIcon(std::function<QIcon()> make) {
  return QIcon(new TDeferredIconEngine(std::make_shared<TDeferredPicture>(TDeferredPicture{std::move(make), {}})));
}
