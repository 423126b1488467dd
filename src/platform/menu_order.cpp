// The items of a popup menu in the order the user sees them.
#include <QAction>
#include <QMenu>

#include <vector>

#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace plat {

using namespace detail;

std::vector<int> PopupMenuItems(int menu) {
  std::vector<int> order;
  auto it = S().menus.find(menu);
  if (it == S().menus.end() || !it->second.popup) return order;
  const MenuRec& rec = it->second;
  const auto* popup = static_cast<const QMenu*>(rec.popup.data());
  for (QAction* action : popup->actions()) {
    int number = 0;
    if (!action->isSeparator()) {
      for (const auto& [item, pointer] : rec.items) {
        if (pointer.data() == action) {
          number = item;
          break;
        }
      }
    }
    order.push_back(number);
  }
  return order;
}

}  // namespace plat
