/*
 * Looks up an embedded picture by exact name, null when none matches.
 */
#include "core/carried_images.h"

namespace k29 {

const CarriedPicture* FindCarriedPicture(std::string_view name) {
  for (const CarriedPicture& p : CarriedPictures()) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

}  // namespace k29
