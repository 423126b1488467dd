// Measuring what a window's gadgets and status bars show against the room they leave
// for it: the test hooks that find texts cut or drawn smaller than their font.
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QAbstractItemDelegate>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <algorithm>
#include <memory>

#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace plat::test {

using namespace plat::detail;

namespace {

// The part of `room` (widget coordinates) that the widget's parents up to the window
// let show.
QRect VisiblePart(const QWidget* w, QRect room) {
  QPoint offset(0, 0);
  for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
    const QWidget* parent = p->parentWidget();
    if (!parent) break;
    offset += p->pos();
    room &= parent->rect().translated(-offset);
  }
  return room;
}

// The x of a widget's point in the coordinates of its window.
int XInWindow(const QWidget* w, int x) {
  for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) x += p->x();
  return x;
}

int Pixels(const QFont& font) { return ScreenFont(font).pixelSize(); }

// What a text placed in `place` needs, drawn in the font its widget has now.
ShownText Measure(const TextPlace& place, int namedPixels) {
  ShownText t;
  t.text = place.text.toStdString();
  const QSize needs = TextNeeds(place, place.widget->font());
  t.width = needs.width();
  t.height = needs.height();
  const QRect room = VisiblePart(place.widget, place.room);
  t.roomX = XInWindow(place.widget, room.x());
  t.room = std::max(0, room.width());
  t.roomHeight = std::max(0, room.height());
  t.namedPixels = namedPixels;
  t.drawnPixels = Pixels(place.widget->font());
  return t;
}

void MeasureGadget(int number, const GadgetRec& g, std::vector<ShownText>* out) {
  QWidget* w = g.widget;
  const int named = Pixels(g.namedFont);
  auto add = [&](const TextPlace& place) {
    if (place.text.trimmed().isEmpty()) return;
    ShownText t = Measure(place, named);
    t.gadget = number;
    out->push_back(t);
  };
  if (const TextPlace place = FittingPlace(g, g.namedFont); place.widget) {
    // The room as the gadget lays it out for the font it draws in.
    add(FittingPlace(g, place.widget->font()));
    return;
  }
  switch (g.kind) {
    case GadgetKind::String: {
      auto* e = qobject_cast<QLineEdit*>(w);
      add({e, LineEditRoom(e), e->text()});
      return;
    }
    case GadgetKind::Spin: {
      if (auto* e = w->findChild<QLineEdit*>()) add({e, LineEditRoom(e), e->text()});
      return;
    }
    case GadgetKind::ComboBox: {
      auto* c = qobject_cast<QComboBox*>(w);
      // Any item may become the shown one.
      const QRect field = ComboBoxRoom(c);
      for (int i = 0; i < c->count(); ++i) add({c, field, c->itemText(i)});
      return;
    }
    case GadgetKind::Panel: {
      auto* bar = w->findChild<QTabBar*>();
      if (!bar) return;
      // Every tab shows whole on the bar, without scrolling it.
      int right = 0;
      for (int i = 0; i < bar->count(); ++i) {
        right += bar->tabRect(i).width();
        ShownText t;
        t.gadget = number;
        t.text = bar->tabText(i).toStdString();
        t.width = right;
        t.room = bar->width();
        t.roomX = XInWindow(bar, 0);
        t.namedPixels = t.drawnPixels = Pixels(bar->font());
        out->push_back(t);
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace

std::vector<ShownText> ShownTexts(int window) {
  std::vector<ShownText> out;
  WindowRec* win = FindWindow(window);
  if (!win) return out;
  PurgeDeadGadgets();
  for (auto& [number, g] : S().gadgets) {
    if (g.window != window || !g.widget) continue;
    // Hidden gadgets, those on pages not shown and those outside the client area show nothing.
    if (!g.widget->isVisibleTo(win->widget)) continue;
    if (VisiblePart(g.widget, g.widget->rect()).isEmpty()) continue;
    MeasureGadget(number, g, &out);
  }
  const int named = Pixels(StatusFieldFont());
  for (auto& [number, bar] : S().statusBars) {
    if (bar.window != window || !bar.bar) continue;
    for (size_t i = 0; i < bar.fields.size(); ++i) {
      QLabel* field = bar.fields[i];
      if (field->text().trimmed().isEmpty()) continue;
      ShownText t = Measure({field, field->contentsRect(), field->text()}, named);
      t.statusBar = number;
      t.field = static_cast<int>(i);
      out.push_back(t);
    }
  }
  return out;
}

int64_t TextFitMeasurements() { return detail::TextFitMeasurements(); }

int TrackBarPositionX(int gadget, int value) {
  GadgetRec* g = FindGadget(gadget);
  auto* s = g ? qobject_cast<QSlider*>(g->widget.data()) : nullptr;
  if (!s) return 0;
  QStyleOptionSlider opt;
  opt.initFrom(s);
  opt.orientation = s->orientation();
  opt.minimum = s->minimum();
  opt.maximum = s->maximum();
  opt.sliderPosition = value;
  opt.sliderValue = value;
  opt.tickPosition = s->tickPosition();
  opt.tickInterval = s->tickInterval();
  opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  const QRect handle = s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
  return handle.center().x();
}

std::vector<std::string> CutFileDialogColumns(bool save, const std::string& title, const std::string& startPath,
                                              const std::string& filter, const std::string& pngPath) {
  std::vector<std::string> out;
  std::unique_ptr<QFileDialog> dialog = MakeFileDialog(save, title, startPath, filter, 0);
  dialog->show();
  auto* view = dialog->findChild<QTreeView*>("treeView");
  if (!view || !view->isVisibleTo(dialog.get())) {
    out.push_back("the dialog shows no list with columns");
    return out;
  }
  // The folder is listed, and its files' details read, in the background.
  QElapsedTimer waited;
  waited.start();
  while (view->model()->rowCount(view->rootIndex()) == 0 && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  waited.restart();
  while (waited.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  QHeaderView* header = view->header();
  for (int column = 0; column < header->count(); ++column) {
    if (header->isSectionHidden(column)) continue;
    // What the column's widest row needs, as its delegate sizes it.
    int needed = 0;
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.features = QStyleOptionViewItem::None;   // the delegate adds what the index holds
    option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
    option.decorationPosition = QStyleOptionViewItem::Left;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
      const QModelIndex index = view->model()->index(row, column, root);
      needed = std::max(needed, view->itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    if (column == 0 && view->rootIsDecorated()) needed += view->indentation();
    if (needed > header->sectionSize(column)) {
      out.push_back(view->model()->headerData(column, Qt::Horizontal).toString().toStdString() + ": needs " +
                    std::to_string(needed) + ", has " + std::to_string(header->sectionSize(column)));
    }
  }
  if (!pngPath.empty()) dialog->grab().save(QString::fromStdString(pngPath), "PNG");
  dialog->hide();
  return out;
}

}  // namespace plat::test
