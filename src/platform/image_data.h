// Images made from picture data held in memory (the pictures the program carries).
#pragma once

#include <cstddef>

namespace plat {

// Creates (or replaces) image `number` from PNG or BMP data; false when the data is no
// picture.
bool CatchImage(int number, const unsigned char* data, std::size_t size);

}  // namespace plat
