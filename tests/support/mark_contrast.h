// How well the tick of a check box (or the dot of an option) stands out from the box's fill,
// read from the pixels of its window as it renders.
//
// The measure is the contrast ratio of relative luminances, (lighter + 0.05) / (darker +
// 0.05), 1 for equal colours and 21 for black on white. A mark stands out when enough of
// its pixels reach 3:1 against the fill, the least contrast at which the parts and states of
// a control are told apart at a glance (the web's accessibility rule for non-text contrast).
// The frame and the shading of an empty box stay well below it, so an empty box counts no
// mark pixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "platform/ui.h"

namespace k29::testing {

inline constexpr double kMarkContrast = 3.0;
// A tick is a stroke about eight pixels long and one and a half wide; an option's dot a disc
// about five pixels across. Either shows more pixels than this at full strength.
inline constexpr int kMarkPixels = 6;

// Relative luminance of a 0x00BBGGRR colour (sRGB made linear, weighed by the eye's
// sensitivity to red, green and blue).
inline double Luminance(uint32_t bgr) {
  auto linear = [](uint32_t channel) {
    const double v = static_cast<double>(channel & 0xFFu) / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(bgr) + 0.7152 * linear(bgr >> 8) + 0.0722 * linear(bgr >> 16);
}

inline double Contrast(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct MarkReading {
  uint32_t fill = 0;       // the box's fill: the commonest colour of the part read
  int markPixels = 0;      // pixels of that part at kMarkContrast or more against the fill
  double strongest = 1.0;  // the highest contrast of any pixel of that part
  std::string Describe() const {
    char text[96];
    std::snprintf(text, sizeof text, "fill %06X, %d mark pixels, strongest %.2f:1", static_cast<unsigned>(fill),
                  markPixels, strongest);
    return text;
  }
};

// Reads the indicator of check box or option `gadget` (placed directly on `window`) from
// image `image`, a grab of that window (GrabWindowImage). The indicator is the
// `indicator`-pixel square at the gadget's left edge, centred in its height; what is read is
// its middle, three pixels in from the square's edge, inside a box's frame and an option's
// ring, where the fill shows and the mark is drawn.
inline MarkReading ReadMark(int image, int gadget, int indicator = 13) {
  constexpr int kInset = 3;
  const int x0 = plat::GadgetX(gadget);
  const int y0 = plat::GadgetY(gadget) + (plat::GadgetHeight(gadget) - indicator) / 2;
  std::map<uint32_t, int> counts;
  for (int y = y0 + kInset; y < y0 + indicator - kInset; ++y)
    for (int x = x0 + kInset; x < x0 + indicator - kInset; ++x) ++counts[plat::ImagePixel(image, x, y)];
  MarkReading r;
  int most = 0;
  for (const auto& [colour, n] : counts) {
    if (n > most) {
      most = n;
      r.fill = colour;
    }
  }
  for (const auto& [colour, n] : counts) {
    const double c = Contrast(colour, r.fill);
    r.strongest = std::max(r.strongest, c);
    if (c >= kMarkContrast) r.markPixels += n;
  }
  return r;
}

}  // namespace k29::testing
