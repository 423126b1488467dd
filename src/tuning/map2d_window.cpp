#include "tuning/map2d_window.h"

#include "core/window_loop.h"
#include "platform/ui.h"
#include "tuning/map_graphs.h"

namespace k29 {

namespace {

using plat::GadgetKind;

constexpr int kSendButton = 1530;
constexpr int kPlaceholderImage = 94;   // the carried white 580 x 200 picture
constexpr int32_t kValueBackColour = 0x0080FF;   // orange

// One gadget of the window; `fontSize` is the size of the Arial font loaded under the
// gadget's own number.
struct Map2dGadget {
  plat::GadgetDef def;
  int fontSize;
  bool orangeBack;
};

constexpr Map2dGadget kGadgets[] = {
    {{GadgetKind::Frame, 1528, 10, 10, 590, 225, "2D Map"}, 10, false},
    {{GadgetKind::Button, 1529, 15, 260, 80, 25, "Close Window"}, 8, false},
    {{GadgetKind::Button, kSendButton, 105, 260, 80, 25, "Send to ECU"}, 8, false},
    {{GadgetKind::Text, kMap2dAxisValueText, 370, 260, 95, 25, "", plat::AlignCenter}, 16, true},
    {{GadgetKind::Frame, 1532, 360, 240, 115, 50, "x-Value"}, 10, false},
    {{GadgetKind::Text, kMap2dValueText, 495, 260, 95, 25, "", plat::AlignCenter}, 16, true},
    {{GadgetKind::Frame, 1534, 485, 240, 115, 50, "y-Value"}, 10, false},
    {{GadgetKind::Image, kMap2dGraphGadget, 15, 30, 580, 200, nullptr, 0, kPlaceholderImage}, 0, false},
    {{GadgetKind::Frame, 1536, 220, 240, 85, 50, "Input Field"}, 10, false},
    {{GadgetKind::String, 1537, 230, 260, 65, 25, ""}, 12, false},
};

}  // namespace

intptr_t OpenMap2dWindow() {
  const intptr_t handle = plat::OpenWindow(Map2dWindowNo, 422, 92, 610, 300, "  2DMap", plat::WindowInvisible);
  if (handle == 0) return 0;
  for (const Map2dGadget& g : kGadgets) {
    plat::GadgetDef def = g.def;
    if (g.fontSize > 0) {
      plat::LoadFont(def.number, "Arial", g.fontSize);
      def.font = def.number;
    }
    if (g.orangeBack) plat::SetControlColour(def.number, 0x000000, kValueBackColour);
    plat::CreateGadgets({&def, 1});
  }
  plat::HideGadget(kSendButton, true);
  plat::ShowWindow(Map2dWindowNo);
  return handle;
}

}  // namespace k29
