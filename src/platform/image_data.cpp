#include "platform/image_data.h"

#include <QImage>

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/ui_internal.h"

namespace plat {

bool CatchImage(int number, const unsigned char* data, std::size_t size) {
  if (number <= 0 || !data || size == 0 || size > 64u * 1024u * 1024u) return false;
  // One picture often makes several images: it is decoded once, and every image made
  // from it shares its pixels until one of them is drawn on (each then gets its own).
  // Known by its bytes (the carried pictures are a few hundred kB together).
  static std::map<std::string, QImage, std::less<>> decoded;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto it = decoded.find(bytes);
  if (it == decoded.end()) {
    QImage image;
    if (!image.loadFromData(data, static_cast<int>(size))) return false;
    it = decoded.emplace(std::string(bytes), image.convertToFormat(QImage::Format_RGB32)).first;
  }
  detail::ReleaseDrawingOn(number);
  detail::S().images[number] = it->second;
  return true;
}

}  // namespace plat
