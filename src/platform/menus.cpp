// Menu bars and popup menus. A chosen item is queued as a MenuEvent and taken by the
// program's next wait; check marks follow only the program's own writes.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <vector>

#include "platform/dialogs_hooks.h"
#include "platform/layer_hooks.h"
#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace plat {

using namespace detail;

LayerHooks& LHooks() {
  static LayerHooks hooks;
  return hooks;
}

namespace {

// A popup freed while it is on the screen (a timer tick may rebuild it) is parked
// here and deleted once its display has ended.
std::vector<QPointer<QWidget>> g_retiredPopups;
QPointer<QWidget> g_shownPopup;

MenuRec* FindMenu(int menu) {
  auto it = S().menus.find(menu);
  if (it == S().menus.end() || (!it->second.bar && !it->second.popup)) return nullptr;
  return &it->second;
}

QAction* FindItem(int menu, int item) {
  MenuRec* m = FindMenu(menu);
  if (!m) return nullptr;
  auto it = m->items.find(item);
  return it == m->items.end() ? nullptr : it->second.data();
}

void DeleteMenuWidgets(MenuRec& rec) {
  if (rec.popup) {
    if (rec.popup == g_shownPopup) {
      rec.popup->close();
      g_retiredPopups.push_back(rec.popup);
    } else {
      delete rec.popup.data();
    }
  }
  if (rec.bar) {
    if (WindowRec* win = FindWindow(rec.window); win && win->menuBar == rec.bar) {
      delete rec.bar.data();
      LayoutWindow(*win, rec.window);
    } else {
      delete rec.bar.data();
    }
  }
}

void QueueMenu(int window, int item) {
  QueuedEvent e;
  e.number = MenuEvent;
  e.window = window;
  e.menu = item;
  Queue(e);
}

// The item a scripted user picks: only an item the popup shows enabled can be
// chosen.
int Choosable(int menu, int item) {
  QAction* a = FindItem(menu, item);
  return (a && a->isEnabled() && a->isVisible()) ? item : 0;
}

}  // namespace

namespace detail {

void ResetMenus() {
  for (auto& [number, rec] : S().menus) DeleteMenuWidgets(rec);
  S().menus.clear();
  S().buildingMenu = 0;
  S().buildingTitle = nullptr;
}

}  // namespace detail

bool CreateMenuBar(int menu, int window) {
  WindowRec* win = FindWindow(window);
  if (!win || menu <= 0) return false;
  FreeMenu(menu);
  // One menu bar per window: a new one replaces the old.
  for (auto it = S().menus.begin(); it != S().menus.end();) {
    if (it->second.bar && it->second.bar == win->menuBar) {
      DeleteMenuWidgets(it->second);
      it = S().menus.erase(it);
    } else {
      ++it;
    }
  }
  auto* bar = new QMenuBar(win->widget);
  bar->setNativeMenuBar(false);
  bar->show();
  win->menuBar = bar;
  MenuRec rec;
  rec.bar = bar;
  rec.window = window;
  S().menus[menu] = rec;
  S().buildingMenu = menu;
  S().buildingTitle = nullptr;
  LayoutWindow(*win, window);
  return true;
}

bool CreatePopupMenu(int menu) {
  if (menu <= 0 || !S().ready) return false;
  FreeMenu(menu);
  MenuRec rec;
  rec.popup = new QMenu;
  S().menus[menu] = rec;
  S().buildingMenu = menu;
  S().buildingTitle = nullptr;
  return true;
}

bool IsMenu(int menu) { return FindMenu(menu) != nullptr; }

void FreeMenu(int menu) {
  auto it = S().menus.find(menu);
  if (it == S().menus.end()) return;
  DeleteMenuWidgets(it->second);
  S().menus.erase(it);
  if (S().buildingMenu == menu) {
    S().buildingMenu = 0;
    S().buildingTitle = nullptr;
  }
}

void AddMenuTitle(const std::string& title) {
  MenuRec* m = FindMenu(S().buildingMenu);
  if (!m || !m->bar) return;
  S().buildingTitle = static_cast<QMenuBar*>(m->bar.data())->addMenu(QString::fromStdString(title));
}

void AddMenuItem(int item, const std::string& text) {
  const int menu = S().buildingMenu;
  MenuRec* m = FindMenu(menu);
  if (!m) return;
  const QString t = QString::fromStdString(text);
  QAction* a = nullptr;
  if (m->popup) {
    a = static_cast<QMenu*>(m->popup.data())->addAction(t);
  } else if (auto* title = qobject_cast<QMenu*>(S().buildingTitle.data())) {
    a = title->addAction(t);
  } else {
    a = static_cast<QMenuBar*>(m->bar.data())->addAction(t);
  }
  a->setProperty("k29item", item);
  a->setProperty("k29checked", false);
  m->items[item] = a;
  const bool fromBar = m->bar != nullptr;
  const int window = m->window;
  QObject::connect(a, &QAction::triggered, a, [a, fromBar, window, item] {
    // The toolkit flips a checkable item by itself; the program owns the mark.
    if (a->isCheckable()) a->setChecked(a->property("k29checked").toBool());
    // Popup choices are delivered by DisplayPopupMenu.
    if (fromBar) QueueMenu(window, item);
  });
}

void AddMenuSeparator() {
  MenuRec* m = FindMenu(S().buildingMenu);
  if (!m) return;
  if (m->popup) static_cast<QMenu*>(m->popup.data())->addSeparator();
  else if (auto* title = qobject_cast<QMenu*>(S().buildingTitle.data())) title->addSeparator();
  else static_cast<QMenuBar*>(m->bar.data())->addSeparator();
}

void SetMenuItemChecked(int menu, int item, bool checked) {
  QAction* a = FindItem(menu, item);
  if (!a) return;
  ProgramWrite guard;
  a->setProperty("k29checked", checked);
  a->setCheckable(true);
  a->setChecked(checked);
}

bool IsMenuItemChecked(int menu, int item) {
  QAction* a = FindItem(menu, item);
  return a && a->property("k29checked").toBool();
}

void DisableMenuItem(int menu, int item, bool disabled) {
  if (QAction* a = FindItem(menu, item)) a->setEnabled(!disabled);
}

bool IsMenuItemDisabled(int menu, int item) {
  QAction* a = FindItem(menu, item);
  return a && !a->isEnabled();
}

std::string GetMenuItemText(int menu, int item) {
  QAction* a = FindItem(menu, item);
  return a ? a->text().toStdString() : std::string();
}

int DisplayPopupMenu(int menu, int window) {
  MenuRec* m = FindMenu(menu);
  if (!m || !m->popup) return 0;
  QPointer<QMenu> popup = static_cast<QMenu*>(m->popup.data());
  auto& hooks = LHooks();
  test::ShownPopup shown;
  shown.menu = menu;
  shown.window = window;
  int chosen = 0;
  if (!hooks.popupAnswers.empty()) {
    const ScriptedPopup script = hooks.popupAnswers.front();
    hooks.popupAnswers.pop_front();
    shown.scripted = true;
    if (script.showMs > 0) {
      // Shown for real and answered later, unless the user answers first; timers tick meanwhile.
      QTimer answer;
      answer.setSingleShot(true);
      QObject::connect(&answer, &QTimer::timeout, [&chosen, menu, script, popup] {
        chosen = Choosable(menu, script.item);
        if (popup) popup->close();
      });
      // Counted from when the popup's own loop runs, however long showing it takes.
      const int showMs = script.showMs;
      QTimer::singleShot(0, &answer, [&answer, showMs] { answer.start(showMs); });
      g_shownPopup = popup;
      QAction* a = nullptr;
      {
        WaitScope waiting(WaitKind::Modal, popup);
        a = popup->exec(EventPointerGlobal());
      }
      g_shownPopup = nullptr;
      if (a && popup) chosen = a->property("k29item").toInt();
    } else {
      chosen = Choosable(menu, script.item);
    }
  } else if (!DHooks().headless) {
    g_shownPopup = popup;
    QAction* a = nullptr;
    {
      // At the pointer where the click that asked for it was made.
      WaitScope waiting(WaitKind::Modal, popup);
      a = popup->exec(EventPointerGlobal());
    }
    g_shownPopup = nullptr;
    if (a && popup) chosen = a->property("k29item").toInt();
  }
  for (auto& retired : g_retiredPopups) delete retired.data();
  g_retiredPopups.clear();
  shown.chosen = chosen;
  hooks.shownPopups.push_back(shown);
  if (chosen != 0) QueueMenu(window, chosen);
  return chosen;
}

namespace test {

void ChooseMenuItem(int menu, int item) {
  QAction* a = FindItem(menu, item);
  if (a && a->isEnabled()) a->trigger();
}

}  // namespace test

}  // namespace plat
