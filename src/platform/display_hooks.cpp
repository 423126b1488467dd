// Test hooks that ask the X server itself how it shows the program: the stacking order of
// the top-level windows, who has the keyboard, whether a window manager runs, and keys sent
// through the server; and input given through the server's own devices.
#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/dialogs_hooks.h"
#include "platform/test_hooks.h"
#include "platform/ui_internal.h"

namespace plat::test {

using namespace plat::detail;

namespace {

xcb_window_t RootWindow(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> Owned(Reply* reply) {
  return {reply, &std::free};
}

// A top-level X window of the program: one of its numbered windows or an open dialog.
struct ProgramTopLevel {
  int window = 0;
  const QWidget* widget = nullptr;
};

std::optional<ProgramTopLevel> TopLevelOf(xcb_window_t id) {
  if (id == 0) return std::nullopt;
  for (const auto& [number, rec] : S().windows) {
    if (rec.widget && rec.widget->internalWinId() == id) return ProgramTopLevel{number, rec.widget.data()};
  }
  for (const QPointer<QWidget>& dialog : S().openDialogs) {
    if (dialog && dialog->internalWinId() == id) return ProgramTopLevel{0, dialog.data()};
  }
  return std::nullopt;
}

// `id` when it is one of the program's top-level windows, else the first of them among its
// descendants down to `depth` levels (a window manager's frame holds the window it frames); 0: none.
xcb_window_t ProgramWindowIn(xcb_connection_t* c, xcb_window_t id, int depth) {
  if (TopLevelOf(id)) return id;
  if (depth == 0) return 0;
  auto tree = Owned(xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr));
  if (!tree) return 0;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    if (const xcb_window_t ours = ProgramWindowIn(c, children[i], depth - 1)) return ours;
  }
  return 0;
}

xcb_window_t FocusWindow(xcb_connection_t* c) {
  auto focus = Owned(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return focus ? focus->focus : 0;
}

xcb_window_t TransientFor(xcb_connection_t* c, xcb_window_t id) {
  auto reply = Owned(xcb_get_property_reply(
      c, xcb_get_property(c, 0, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr));
  if (!reply || xcb_get_property_value_length(reply.get()) < static_cast<int>(sizeof(xcb_window_t))) return 0;
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  auto reply = Owned(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The key code the server's keyboard map gives a key symbol (0: none).
xcb_keycode_t KeyCodeOfSymbol(xcb_connection_t* c, uint32_t symbol) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  auto map = Owned(xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr));
  if (!map) return 0;
  const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(map.get());
  const int perCode = map->keysyms_per_keycode;
  for (int code = 0; code < count; ++code) {
    for (int i = 0; i < perCode; ++i) {
      if (symbols[code * perCode + i] == symbol) return static_cast<xcb_keycode_t>(setup->min_keycode + code);
    }
  }
  return 0;
}

uint32_t SymbolOfKey(int key) {
  if ((key >= '0' && key <= '9')) return static_cast<uint32_t>(key);
  if (key >= 'A' && key <= 'Z') return static_cast<uint32_t>(key - 'A' + 'a');
  switch (key) {
    case KeyReturn: return 0xff0d;
    case KeyEscape: return 0xff1b;
    case KeyTab: return 0xff09;
    case KeyBack: return 0xff08;
    case KeySpace: return 0x20;
    case KeyPeriod: return 0x2e;
    case '/': return 0x2f;
    case KeyMinus: return 0x2d;
    default: return (key >= KeyF1 && key < KeyF1 + 12) ? 0xffbe + static_cast<uint32_t>(key - KeyF1) : 0;
  }
}

// One event of the server's own pointer or keyboard, taken by the server before this returns.
bool FakeInput(uint8_t type, uint8_t detail, int16_t rootX = 0, int16_t rootY = 0) {
  xcb_connection_t* c = XcbConnection();
  if (!c) return false;
  const xcb_void_cookie_t cookie =
      xcb_test_fake_input_checked(c, type, detail, XCB_CURRENT_TIME, RootWindow(c), rootX, rootY, 0);
  auto error = Owned(xcb_request_check(c, cookie));
  return error == nullptr;
}

// The server's pointer moves over (x, y) of `widget`.
bool PointerOver(const QWidget& widget, int x, int y) {
  const QPoint at = widget.mapToGlobal(QPoint(x, y));
  return FakeInput(XCB_MOTION_NOTIFY, 0, static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y()));
}

// A client message `type` about window `about` with `first` as its first datum (the time after
// it), sent to `to` with `mask`; true once the server has taken it.
bool SendClientMessage(xcb_connection_t* c, xcb_window_t to, xcb_window_t about, uint32_t mask, const char* type,
                       uint32_t first) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = about;
  event.type = Atom(c, type);
  event.data.data32[0] = first;
  event.data.data32[1] = XCB_CURRENT_TIME;
  const xcb_void_cookie_t cookie =
      xcb_send_event_checked(c, 0, to, mask, reinterpret_cast<const char*>(&event));
  return Owned(xcb_request_check(c, cookie)) == nullptr;
}

}  // namespace

std::vector<StackedWindow> WindowStacking() {
  std::vector<StackedWindow> stacked;
  xcb_connection_t* c = XcbConnection();
  if (!c) return stacked;
  // The toolkit's own requests go out on the same connection before these questions, so
  // the server answers with everything the toolkit asked of it so far done.
  auto tree = Owned(xcb_query_tree_reply(c, xcb_query_tree(c, RootWindow(c)), nullptr));
  if (!tree) return stacked;
  const xcb_window_t focus = FocusWindow(c);
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  // The server lists the children bottom first. A window manager puts each top-level window into
  // a frame of its own: the frame stands in the stacking, the program's window inside it.
  for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
    const xcb_window_t id = ProgramWindowIn(c, children[i], 3);
    const std::optional<ProgramTopLevel> ours = TopLevelOf(id);
    if (!ours) continue;
    auto attributes = Owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    StackedWindow entry;
    entry.window = ours->window;
    entry.title = ours->widget->windowTitle().toStdString();
    entry.focused = id == focus;
    if (const std::optional<ProgramTopLevel> owner = TopLevelOf(TransientFor(c, id)))
      entry.transientFor = owner->window;
    stacked.push_back(entry);
  }
  return stacked;
}

bool SendKeyToDisplayFocus(int key) {
  xcb_connection_t* c = XcbConnection();
  if (!c) return false;
  const xcb_keycode_t code = KeyCodeOfSymbol(c, SymbolOfKey(key));
  if (code == 0) return false;
  const xcb_window_t focus = FocusWindow(c);
  for (const uint8_t type : {uint8_t{XCB_KEY_PRESS}, uint8_t{XCB_KEY_RELEASE}}) {
    xcb_key_press_event_t event{};
    event.response_type = type;
    event.detail = code;
    event.time = XCB_CURRENT_TIME;
    event.root = RootWindow(c);
    event.event = focus;
    event.same_screen = 1;
    xcb_send_event(c, 1, XCB_SEND_EVENT_DEST_ITEM_FOCUS,
                   type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                   reinterpret_cast<const char*>(&event));
  }
  xcb_flush(c);
  return true;
}

bool ServerPointerTo(int gadget, int x, int y) {
  const GadgetRec* g = FindGadget(gadget);
  return g != nullptr && PointerOver(*g->widget, x, y);
}

bool ServerPointerToWindow(int window, int x, int y) {
  const WindowRec* win = FindWindow(window);
  return win != nullptr && PointerOver(*win->widget, x, y);
}

bool ServerCloseRequest(int window) {
  xcb_connection_t* c = XcbConnection();
  const WindowRec* win = FindWindow(window);
  if (!c || !win) return false;
  const auto id = static_cast<xcb_window_t>(win->widget->internalWinId());
  return SendClientMessage(c, id, id, XCB_EVENT_MASK_NO_EVENT, "WM_PROTOCOLS", Atom(c, "WM_DELETE_WINDOW"));
}

bool ServerActivateWindow(int window) {
  xcb_connection_t* c = XcbConnection();
  const WindowRec* win = FindWindow(window);
  if (!c || !win) return false;
  const auto id = static_cast<xcb_window_t>(win->widget->internalWinId());
  if (WindowManagerRunning()) {
    // What a taskbar or pager asks of the window manager (2: the request comes from a pager).
    return SendClientMessage(c, RootWindow(c), id,
                             XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                             "_NET_ACTIVE_WINDOW", 2);
  }
  // Without one the server itself raises the window and gives it the keyboard.
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  return Owned(xcb_request_check(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME))) ==
         nullptr;
}

bool ServerButton(int button, bool press) {
  return FakeInput(press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<uint8_t>(button));
}

bool ServerKey(int key) {
  xcb_connection_t* c = XcbConnection();
  if (!c) return false;
  const xcb_keycode_t code = KeyCodeOfSymbol(c, SymbolOfKey(key));
  return code != 0 && FakeInput(XCB_KEY_PRESS, code) && FakeInput(XCB_KEY_RELEASE, code);
}

bool PopupMenuOpen() { return QApplication::activePopupWidget() != nullptr; }

bool WindowManagerRunning() {
  xcb_connection_t* c = XcbConnection();
  if (!c) return false;
  const char name[] = "_NET_SUPPORTING_WM_CHECK";
  auto atom = Owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr));
  if (!atom || atom->atom == XCB_ATOM_NONE) return false;
  auto reply = Owned(xcb_get_property_reply(
      c, xcb_get_property(c, 0, RootWindow(c), atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
  return reply && xcb_get_property_value_length(reply.get()) >= static_cast<int>(sizeof(xcb_window_t));
}

void WhileNextDialogOpen(bool (*step)()) { DHooks().whileDialogOpen = step; }

}  // namespace plat::test
