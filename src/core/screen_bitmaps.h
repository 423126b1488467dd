// Bitmaps of the tuning window's pages: the window's rendering saved 1:1 as a BMP file
// in the BaseFolder, under a fixed name for each tab.
#pragma once

#include <string_view>

namespace k29 {

// The file name for tab `tabIndex` of the tuning window (0 "Injection_map.bmp" ...
// 12 "Setup4_map.bmp"); empty for any other index.
std::string_view ScreenBitmapFileName(int tabIndex);

// Saves window `window` as it renders now as BaseFolder + ScreenBitmapFileName(tabIndex),
// replacing a file of that name. The tuning window's timer passes CurrentWindow and the
// tab it shows (or walks to). An index without a name writes nothing; a file that
// cannot be written is not reported. Returns whether a file was written.
bool WriteScreenBitmap(int window, int tabIndex);

}  // namespace k29
