#include "platform/image_data.h"

#include <QImage>

#include "platform/ui_internal.h"

namespace plat {

bool CatchImage(int number, const unsigned char* data, std::size_t size) {
  if (number <= 0 || !data || size == 0 || size > 64u * 1024u * 1024u) return false;
  QImage image;
  if (!image.loadFromData(data, static_cast<int>(size))) return false;
  detail::S().images[number] = image.convertToFormat(QImage::Format_RGB32);
  return true;
}

}  // namespace plat
