/*
 * Builds the 2D graph window from one fixed table of gadget rows; the graph and the two value
 * texts take their numbers from shared constants, so code elsewhere can address them.
 */
#include "tuning/map2d_window.h"

#include "core/gadget_rows.h"
#include "core/window_loop.h"
#include "platform/ui.h"
#include "tuning/map_graphs.h"

namespace k29 {

namespace {

using plat::GadgetKind;

constexpr int kSendButton = 1530;
constexpr int kPlaceholderImage = 94;   // the carried white 580 x 200 picture

// Built on the first call and kept for the program's life, so the reference stays valid and a
// later opening reuses the same rows.
const GadgetRows& Map2dRows() {
  static const GadgetRows rows = {
      MakeGadgetRow(GadgetKind::Frame, 1528, 10, 10, 590, 225, "2D Map", 0, 10),
      MakeGadgetRow(GadgetKind::Button, 1529, 15, 260, 80, 25, "Close Window", 0, 8),
      MakeGadgetRow(GadgetKind::Button, kSendButton, 105, 260, 80, 25, "Send to ECU", 0, 8),
      MakeGadgetRow(GadgetKind::Text, kMap2dAxisValueText, 370, 260, 95, 25, "", plat::AlignCenter, 16, false,
                    kBackOrange),
      MakeGadgetRow(GadgetKind::Frame, 1532, 360, 240, 115, 50, "x-Value", 0, 10),
      MakeGadgetRow(GadgetKind::Text, kMap2dValueText, 495, 260, 95, 25, "", plat::AlignCenter, 16, false,
                    kBackOrange),
      MakeGadgetRow(GadgetKind::Frame, 1534, 485, 240, 115, 50, "y-Value", 0, 10),
      MakeGadgetRow(GadgetKind::Image, kMap2dGraphGadget, 15, 30, 580, 200, "", 0, 0, false, kNoBackColour,
                    kPlaceholderImage),
      MakeGadgetRow(GadgetKind::Frame, 1536, 220, 240, 85, 50, "Input Field", 0, 10),
      MakeGadgetRow(GadgetKind::String, 1537, 230, 260, 65, 25, "", plat::EmptiedOnFocus, 12),
  };
  return rows;
}

}  // namespace

intptr_t OpenMap2dWindow() {
  const intptr_t handle = OpenWindowWithRows(Map2dWindowNo, 610, 300, "  2DMap", 0, Map2dRows(), 422, 92);
  // The window's "Send to ECU" has no use here: it stays hidden.
  if (handle != 0) plat::HideGadget(kSendButton, true);
  // A handle of 0 means there is no window and no button, which is why the hide is skipped; the
  // caller gets the 0 and can tell the failure.
  return handle;
}

}  // namespace k29
