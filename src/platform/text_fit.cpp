// Measuring what a window's gadgets show against the room their kind leaves for it:
// the test hooks that find texts cut by their gadgets.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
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

struct Measured {
  QWidget* widget = nullptr;
  QRect room;          // where the text may stand, widget coordinates
  QString text;
  bool wrap = false;   // word-wrapped over several lines
};

void Check(const Measured& m, int gadget, std::vector<CutText>* out) {
  if (m.text.trimmed().isEmpty()) return;
  const QFontMetrics fm(m.widget->font());
  const QRect room = VisiblePart(m.widget, m.room);
  int width = 0;
  int height = 0;
  if (m.wrap) {
    const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, m.room.width()), 10000),
                                    Qt::TextWordWrap | Qt::AlignHCenter, m.text);
    width = r.width();
    height = r.height();
  } else {
    const QStringList lines = m.text.split('\n');
    for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
    // The ink of one line (or the line height of several) must stand inside the room.
    height = lines.size() == 1 ? fm.tightBoundingRect(m.text).height() : fm.height() * int(lines.size());
  }
  if (width <= room.width() && height <= room.height()) return;
  out->push_back(CutText{gadget, m.text.toStdString(), width, std::max(0, room.width()), height,
                         std::max(0, room.height())});
}

QRect LineEditRoom(QLineEdit* e) {
  QStyleOptionFrame opt;
  opt.initFrom(e);
  opt.rect = e->rect();
  opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
  r = r.marginsRemoved(e->textMargins());
  // The toolkit's edit keeps a fixed 2-pixel margin inside its contents on each side.
  return r.adjusted(2, 0, -2, 0);
}

QRect ButtonRoom(QAbstractButton* b, QStyle::SubElement element) {
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = b->text();
  opt.icon = b->icon();
  opt.iconSize = b->iconSize();
  if (auto* p = qobject_cast<QPushButton*>(b); p && p->isFlat()) opt.features |= QStyleOptionButton::Flat;
  return b->style()->subElementRect(element, &opt, b);
}

QRect LabelRoom(QLabel* l) {
  QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
  int indent = l->indent();
  if (indent < 0 && l->frameWidth() > 0) indent = QFontMetrics(l->font()).horizontalAdvance(QLatin1Char('x')) / 2;
  if (indent > 0) {
    if (l->alignment() & Qt::AlignLeft) r.setLeft(r.left() + indent);
    if (l->alignment() & Qt::AlignRight) r.setRight(r.right() - indent);
  }
  return r;
}

void MeasureGadget(int number, const GadgetRec& g, std::vector<CutText>* out) {
  QWidget* w = g.widget;
  switch (g.kind) {
    case GadgetKind::Button: {
      auto* b = qobject_cast<QPushButton*>(w);
      if (!b) return;
      if (auto* label = qobject_cast<QLabel*>(b->property("k29label").value<QObject*>())) {
        Check({label, label->rect(), label->text(), true}, number, out);
        return;
      }
      Check({b, ButtonRoom(b, QStyle::SE_PushButtonContents), b->text()}, number, out);
      return;
    }
    case GadgetKind::CheckBox:
    case GadgetKind::Option: {
      auto* b = qobject_cast<QAbstractButton*>(w);
      const auto element = g.kind == GadgetKind::CheckBox ? QStyle::SE_CheckBoxContents
                                                          : QStyle::SE_RadioButtonContents;
      Check({b, ButtonRoom(b, element), b->text()}, number, out);
      return;
    }
    case GadgetKind::Text: {
      auto* l = qobject_cast<QLabel*>(w);
      Check({l, LabelRoom(l), l->text(), l->wordWrap()}, number, out);
      return;
    }
    case GadgetKind::String: {
      auto* e = qobject_cast<QLineEdit*>(w);
      Check({e, LineEditRoom(e), e->text()}, number, out);
      return;
    }
    case GadgetKind::Spin: {
      auto* e = w->findChild<QLineEdit*>();
      if (!e) return;
      QRect room = LineEditRoom(e);
      Check({e, room, e->text()}, number, out);
      return;
    }
    case GadgetKind::Frame: {
      auto* gb = qobject_cast<QGroupBox*>(w);
      if (!gb || gb->title().isEmpty()) return;
      QStyleOptionGroupBox opt;
      opt.initFrom(gb);
      opt.text = gb->title();
      opt.textAlignment = gb->alignment();
      opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
      opt.lineWidth = 1;
      const QRect label = gb->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, gb);
      // The caption may run up to the frame's right edge, as far in as it starts at the left.
      QRect room(label.left(), label.top(), gb->width() - 2 * label.left(), label.height());
      Check({gb, room, gb->title()}, number, out);
      return;
    }
    case GadgetKind::ComboBox: {
      auto* c = qobject_cast<QComboBox*>(w);
      QStyleOptionComboBox opt;
      opt.initFrom(c);
      opt.editable = c->isEditable();
      opt.frame = c->hasFrame();
      opt.subControls = QStyle::SC_All;
      const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
      // Any item may become the shown one.
      for (int i = 0; i < c->count(); ++i) Check({c, field, c->itemText(i)}, number, out);
      return;
    }
    case GadgetKind::Panel: {
      auto* bar = w->findChild<QTabBar*>();
      if (!bar) return;
      // Every tab shows whole on the bar, without scrolling it.
      int right = 0;
      for (int i = 0; i < bar->count(); ++i) {
        right += bar->tabRect(i).width();
        if (right > bar->width())
          out->push_back(CutText{number, bar->tabText(i).toStdString(), right, bar->width(), 0, 0});
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace

std::vector<CutText> CutTexts(int window) {
  std::vector<CutText> out;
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
  return out;
}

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
