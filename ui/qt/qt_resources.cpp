/*
 * Copies the pixels of resource images into Qt images and icons, which then own their data.
 */
#include "ui/qt/qt_resources.h"

#include <QPixmap>

#include "resources/resource_loader.h"

namespace scrivla::ui::qt {

QImage ToImage(const resources::ImageResource& image) {
  if (image.width == 0 || image.height == 0 || image.pixels == nullptr) return {};
  QImage result(image.width, image.height, QImage::Format_ARGB32);
  for (int y = 0; y < image.height; ++y) {
    // Qt's rows are reached through scanLine, the source by index: at width 16, pixel x 3, y 2 is
    // item 35.
    auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < image.width; ++x) line[x] = image.pixels[y * image.width + x];
  }
  return result;
}

QImage LoadQtBitmap(int id) {
  const resources::ImageResource* image = resources::LoadBitmap(id);
  return image != nullptr ? ToImage(*image) : QImage();
}

QIcon LoadQtIcon(int id) {
  const resources::ImageResource* image = resources::LoadIcon(id);
  if (image == nullptr) return {};
  // QPixmap needs the GUI application to exist already.
  return QIcon(QPixmap::fromImage(ToImage(*image)));
}

}  // namespace scrivla::ui::qt
