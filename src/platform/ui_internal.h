// The layer's own state, shared by its source files (not part of the layer's API).
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui.h"

class QKeyEvent;
class QLabel;
class QStatusBar;
class QTimer;

namespace plat::detail {

struct QueuedEvent {
  int number = 0;
  int window = 0;
  int gadget = 0;
  int type = 0;
  int menu = 0;
  int x = 0;
  int y = 0;
  int wheel = 0;
  int key = 0;
  int timer = 0;
};

struct WindowRec {
  QPointer<QWidget> widget;
  QWidget* client = nullptr;
  std::map<int, int> shortcuts;   // key -> event number
};

struct GadgetRec {
  QPointer<QWidget> widget;
  GadgetKind kind = GadgetKind::Text;
  int window = 0;
  int image = 0;
  int group = 0;
  int state = 0;
};

struct ColourRec {
  uint32_t text = 0;
  int32_t back = 0;
};

struct StatusRec {
  QPointer<QStatusBar> bar;
  std::vector<QLabel*> fields;
  int window = 0;
};

struct TimerRec {
  int window = 0;
  int id = 0;
  int period = 0;
  TimerCallback callback = nullptr;
  QTimer* qt = nullptr;
  bool stopped = false;
  ~TimerRec();
};

struct WaitHook {
  int afterWaits = 0;
  void (*fn)() = nullptr;
};

struct State {
  bool ready = false;
  QObject* filter = nullptr;
  std::deque<QueuedEvent> queue;
  QueuedEvent last;
  std::map<int, WindowRec> windows;
  std::map<int, GadgetRec> gadgets;
  std::map<int, QFont> fonts;
  std::map<int, QImage> images;
  std::map<int, ColourRec> colours;
  std::map<int, StatusRec> statusBars;
  std::map<std::pair<int, int>, std::shared_ptr<TimerRec>> timers;
  std::vector<std::shared_ptr<TimerRec>> retiredTimers;
  std::vector<WaitHook> waitHooks;
  int activeWindow = 0;
  int gadgetListWindow = 0;
  QWidget* gadgetListParent = nullptr;
  int programWrite = 0;
  int programFocus = 0;
};

State& S();
QColor ToQColor(uint32_t bgr);
uint32_t FromQColor(const QColor& c);
void Queue(const QueuedEvent& e);
void QueueGadget(int gadget, int type);
WindowRec* FindWindow(int number);
GadgetRec* FindGadget(int number);
int WindowOfWidget(const QWidget* w);
int GadgetOfWidget(const QObject* o);
int KeyCodeOf(const QKeyEvent* ke);
bool DeliverShortcut(int window, int key);
void RunWaitHooks();

}  // namespace plat::detail
