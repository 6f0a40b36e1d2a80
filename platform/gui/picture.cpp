#include "platform/gui/picture.h"

#include <QGuiApplication>
#include <QImage>

#include "platform/gui/qt_bridge.h"

namespace plat {

Picture::Picture(int width, int height, Color color) {
  // The pixels a window's client area of this size has on the screen.
  const qreal ratio = qApp->devicePixelRatio();
  const QSize pixels = (QSizeF(width, height) * ratio).toSize();
  image_ = std::make_unique<QImage>(pixels, QImage::Format_RGB32);
  image_->setDevicePixelRatio(ratio);
  image_->fill(bridge::toQColor(color));
  canvas_ = std::make_unique<Canvas>(image_.get(), [] {});
}

Picture::~Picture() = default;

void Picture::blank(Color color) {
  image_->fill(bridge::toQColor(color));
  canvas_->pen = Pen{};
  canvas_->brush = Brush{};
  canvas_->font = Font{};
  canvas_->moveTo(0, 0);
}

}  // namespace plat
