// One row of a window's gadget table, with the font and the background colour the
// window gives the gadget, and the engine that builds a window from such rows. Every
// window of the program describes its gadgets with these rows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace k29 {

// `back` of a row that registers no control colour.
inline constexpr int32_t kNoBackColour = -2;

// Background colours the windows use, 0x00BBGGRR.
inline constexpr int32_t kBackOrange = 0x0080FF;
inline constexpr int32_t kBackGreen = 0x008000;
inline constexpr int32_t kBackRed = 0x0000FF;
inline constexpr int32_t kBackWhite = 0xFFFFFF;
inline constexpr int32_t kBackGrey = 0xC7C0C4;

struct GadgetRow {
  plat::GadgetKind kind = plat::GadgetKind::Text;
  int number = 0;
  int x = 0, y = 0, w = 0, h = 0;
  std::string text;
  int flags = 0;           // alignment and the layer's gadget flags
  int value = 0;           // image gadgets: the image; options: the group
  int fontSize = 0;        // Arial in points, loaded under the gadget's number; 0: default font
  bool bold = false;
  int32_t back = kNoBackColour;   // background through SetControlColour
  int minimum = 0;         // spins, track bars, scroll bars
  int maximum = 0;
  const char* fontName = nullptr;  // with fontSize: the font's name; nullptr is Arial
  bool fixedPitch = false;         // with fontSize: a typewriter font (every character one width)
};

using GadgetRows = std::vector<GadgetRow>;

// A row with the fields most rows set; the range is set on the row where it is needed.
GadgetRow MakeGadgetRow(plat::GadgetKind kind, int number, int x, int y, int w, int h, std::string text,
                        int flags = 0, int fontSize = 0, bool bold = false, int32_t back = kNoBackColour,
                        int value = 0);

// Loads each row's font, registers its colour and creates the gadgets in row order on
// the current gadget list (Panel, Tab and CloseList rows open and close lists as the
// layer's table rows do). False when a gadget could not be created.
bool CreateGadgetRows(std::span<const GadgetRow> rows);

// Opens `window` hidden (`flags` plus WindowInvisible) at (x, y) with a client area of
// w x h, creates the rows on it and shows it. The window's handle; 0 when the window or a
// gadget could not be created (then no window is left open).
intptr_t OpenWindowWithRows(int window, int w, int h, const std::string& title, int flags,
                            std::span<const GadgetRow> rows, int x = 0, int y = 0);

}  // namespace k29
