#pragma once

#include <QIcon>
#include <QImage>

#include "resources/resource_table.h"

namespace scrivla::ui::qt {

// An image of the resources (0xAARRGGBB, row by row from the top) as a Qt image.
QImage ToImage(const resources::ImageResource& image);
// A bitmap of the current resource source; null when there is none with the id.
QImage LoadQtBitmap(int id);
// An icon of the module itself (whatever the resource source); empty when there is none.
QIcon LoadQtIcon(int id);

}  // namespace scrivla::ui::qt
