/*
 * Turns GadgetRow tables into toolkit gadgets. CreateGadgetRows registers each row's font and
 * colour under the gadget's number, then creates all gadgets in one call. OpenWindowWithRows wraps
 * that in a window that stays hidden until every gadget exists.
 */
#include "core/gadget_rows.h"

namespace k29 {

bool CreateGadgetRows(std::span<const GadgetRow> rows) {
  std::vector<plat::GadgetDef> defs;
  defs.reserve(rows.size());
  for (const GadgetRow& r : rows) {
    if (r.fontSize > 0) {
      const int style = (r.bold ? plat::FontBold : plat::FontNormal) | (r.fixedPitch ? plat::FontFixed : 0);
      plat::LoadFont(r.number, r.fontName ? r.fontName : "Arial", r.fontSize, style);
    }
    if (r.back != kNoBackColour) plat::SetControlColour(r.number, 0x000000, r.back);
    // The definition points into the row's own string, so the rows must stay unchanged until
    // CreateGadgets returns.
    defs.push_back(plat::GadgetDef{r.kind, r.number, r.x, r.y, r.w, r.h, r.text.c_str(), r.flags, r.value,
                                   r.fontSize > 0 ? r.number : 0, r.minimum, r.maximum});
  }
  return plat::CreateGadgets(defs);
}

intptr_t OpenWindowWithRows(int window, int w, int h, const std::string& title, int flags,
                            std::span<const GadgetRow> rows, int x, int y) {
  const intptr_t handle = plat::OpenWindow(window, x, y, w, h, title, flags | plat::WindowInvisible);
  if (handle == 0) return 0;
  if (!CreateGadgetRows(rows)) {
    // Closing here keeps the promise that a result of 0 leaves no window behind.
    plat::CloseWindow(window);
    return 0;
  }
  plat::ShowWindow(window);
  return handle;
}

GadgetRow MakeGadgetRow(plat::GadgetKind kind, int number, int x, int y, int w, int h, std::string text,
                        int flags, int fontSize, bool bold, int32_t back, int value) {
  GadgetRow r;
  r.kind = kind;
  r.number = number;
  r.x = x;
  r.y = y;
  r.w = w;
  r.h = h;
  r.text = std::move(text);
  r.flags = flags;
  r.value = value;
  r.fontSize = fontSize;
  r.bold = bold;
  r.back = back;
  return r;
}

}  // namespace k29
