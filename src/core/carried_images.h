// The pictures the program carries inside the executable (the images folder, embedded
// at build time), by file name without extension.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace k29 {

struct CarriedPicture {
  std::string_view name;
  const unsigned char* data;
  std::size_t size;
};

std::span<const CarriedPicture> CarriedPictures();
const CarriedPicture* FindCarriedPicture(std::string_view name);

}  // namespace k29
