// The gadget kinds beyond the basic controls: panels of tabs, containers, spins,
// track bars, scroll bars, combo boxes, lists and editors, with their items and the
// gadget lists that panels and containers open.
//
// As everywhere in the layer, the program's writes raise no events: every write runs
// under the ProgramWrite guard, and the signal handlers queue an event only outside it.
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSlider>
#include <QStyleFactory>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <vector>

#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace plat {

using namespace detail;

namespace {

// The pages of a panel lie 2 pixels in from its left edge and 22 below its top, under
// the tab bar; the program's page layouts and its hit tests count on those offsets.
constexpr int kPageLeft = 2;
constexpr int kPageTop = 22;
// Equal to kPageTop, so a page begins on the row right under the bar. If only one of the two
// changes, either a gap opens or the bar, which is raised last, covers the top of the page.
constexpr int kTabBarHeight = 22;

// A tab bar over a frame, with one page widget per tab; only the current page shows.
// Tabs as narrow as their text and a small margin, so that all of a panel's tabs fit
// its width in one row.
class CompactTabStyle : public QProxyStyle {
 public:
  CompactTabStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // The bar adds this to the width of a tab's text, for both sides together, so 10 leaves about
    // 5 pixels on each side.
    if (metric == PM_TabBarTabHSpace) return kTabMargin;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

 private:
  static constexpr int kTabMargin = 10;
};

// One style object serves all panels, because setStyle does not take ownership. The application
// object owns it, and the QPointer turns null when it is destroyed, so a later call would make a
// fresh one.
QStyle* CompactTabs() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new CompactTabStyle;
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

// Entry i of pages_ belongs to tab i. Insert and Remove keep the two in step, and both touch
// pages_ before the bar, since the bar can emit currentChanged from inside insertTab or removeTab.
class PanelWidget : public QWidget {
 public:
  PanelWidget(int number, QWidget* parent) : QWidget(parent), number_(number) {
    frame_ = new QFrame(this);
    frame_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bar_ = new QTabBar(this);
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    bar_->setUsesScrollButtons(true);
    bar_->setStyle(CompactTabs());
    // The pages must follow the bar whoever changed the tab, so ShowCurrent runs for program
    // writes too; only the event is held back.
    QObject::connect(bar_, &QTabBar::currentChanged, this, [this](int) {
      ShowCurrent();
      if (!S().programWrite) QueueGadget(number_, LeftClick);
    });
  }

  // A negative position or one past the end appends: with 3 tabs, -1 and 7 both give 3, while 1
  // pushes the tabs from 1 on to the right. The index really used is returned, so that the caller
  // can find the page.
  int Insert(int position, const QString& text) {
    auto* page = new QWidget(this);
    const int count = bar_->count();
    const int at = (position < 0 || position > count) ? count : position;
    // The page goes in before its tab: the first tab becomes current inside insertTab, and the
    // handler then looks for its page in pages_.
    pages_.insert(pages_.begin() + at, page);
    bar_->insertTab(at, text);
    Layout();
    ShowCurrent();
    return at;
  }

  void Remove(int index) {
    if (index < 0 || index >= Count()) return;
    QPointer<QWidget> page = pages_[static_cast<size_t>(index)];
    // Removing the current tab emits currentChanged at once, so the entry must be gone by then or
    // ShowCurrent would match tabs to the wrong pages. The QPointer taken above keeps the page
    // reachable for the delete, and is null if the page has already died.
    pages_.erase(pages_.begin() + index);
    bar_->removeTab(index);
    delete page.data();
    ShowCurrent();
  }

  int Count() const { return bar_->count(); }
  // Null for an index without a page, which includes the -1 that OpenGadgetList computes for the
  // last page of an empty panel.
  QWidget* Page(int index) const {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return nullptr;
    return pages_[static_cast<size_t>(index)];
  }
  QTabBar* Bar() const { return bar_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    Layout();
  }

 private:
  // A panel of 200 by 100 gets a bar of 200 by 22, a frame from row 21 to the bottom (79 high) and
  // pages of 196 by 76 at (2, 22). The frame starts one row up, so the bar, raised after the
  // pages, stands over its top line. Sizes stop at 0 for a panel too small to hold them.
  void Layout() {
    bar_->setGeometry(0, 0, width(), kTabBarHeight);
    frame_->setGeometry(0, kTabBarHeight - 1, width(), std::max(0, height() - kTabBarHeight + 1));
    for (auto& page : pages_) {
      if (!page) continue;
      page->setGeometry(kPageLeft, kPageTop, std::max(0, width() - 2 * kPageLeft),
                        std::max(0, height() - kPageTop - 2));
      page->raise();
    }
    bar_->raise();
  }

  void ShowCurrent() {
    const int current = bar_->currentIndex();
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
      // The other pages are hidden explicitly: a child widget that was never hidden would
      // otherwise appear together with its parent.
      if (pages_[static_cast<size_t>(i)]) pages_[static_cast<size_t>(i)]->setVisible(i == current);
    }
  }

  int number_;
  QTabBar* bar_ = nullptr;
  QFrame* frame_ = nullptr;
  // QPointer, so that a page destroyed from elsewhere reads as null; Layout and ShowCurrent skip
  // such entries.
  std::vector<QPointer<QWidget>> pages_;
};

// An edit field with up/down arrows whose position is kept by the layer apart from
// the text.
class SpinWidget : public QWidget {
 public:
  explicit SpinWidget(QWidget* parent) : QWidget(parent) {
    edit = new QLineEdit(this);
    up = new QToolButton(this);
    down = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
      // Holding an arrow down emits clicked again and again, and each of these is one step of the
      // value. Without a focus policy the arrows leave the keyboard focus where it was.
      b->setAutoRepeat(true);
      b->setFocusPolicy(Qt::NoFocus);
    }
  }

  QLineEdit* edit = nullptr;
  QToolButton* up = nullptr;
  QToolButton* down = nullptr;

 protected:
  static constexpr int kArrowWidth = 13;

  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // Narrow arrows standing over the field's right frame line, so that the digits get
    // what the field has inside its frame.
    const int arrows = std::min(kArrowWidth, width() / 2);
    // At a width of 50 the arrows take 13 pixels from column 37, and the field is 38 wide, so they
    // share one column. Below 26 the arrows shrink to half the width. With an odd height the lower
    // arrow gets the extra row.
    edit->setGeometry(0, 0, width() - arrows + 1, height());
    up->setGeometry(width() - arrows, 0, arrows, height() / 2);
    down->setGeometry(width() - arrows, height() / 2, arrows, height() - height() / 2);
    up->raise();
    down->raise();
  }
};

template <typename T>
T* NewChild(int x, int y, int w, int h) {
  // The parent comes from the gadget list now open; without one nothing is created and the
  // creating function returns false. The caller still has to register the widget.
  QWidget* parent = GadgetParent();
  if (!parent) return nullptr;
  auto* widget = new T(parent);
  widget->setGeometry(x, y, w, h);
  return widget;
}

// This and the three lookups below take a null record and give null for it or for another kind, so
// a FindGadget result can be passed unchecked. The static_cast relies on the kind that was
// registered together with the widget.
PanelWidget* PanelOf(GadgetRec* g) {
  return g && g->kind == GadgetKind::Panel ? static_cast<PanelWidget*>(g->widget.data()) : nullptr;
}

QPlainTextEdit* EditorOf(GadgetRec* g) {
  return g && g->kind == GadgetKind::Editor ? static_cast<QPlainTextEdit*>(g->widget.data()) : nullptr;
}

QComboBox* ComboOf(GadgetRec* g) {
  return g && g->kind == GadgetKind::ComboBox ? static_cast<QComboBox*>(g->widget.data()) : nullptr;
}

QListWidget* ListOf(GadgetRec* g) {
  return g && g->kind == GadgetKind::List ? static_cast<QListWidget*>(g->widget.data()) : nullptr;
}

void PushList(QWidget* parent, int gadget) { S().gadgetLists.push_back(ListLevel{parent, gadget}); }

// Editors: an empty document still has one (empty) block, which is no line.
int EditorLines(const QPlainTextEdit* e) {
  const QTextDocument* doc = e->document();
  // A line is a text block. The editors are made without wrapping, so blocks and displayed lines
  // agree.
  return doc->isEmpty() ? 0 : doc->blockCount();
}

void RemoveEditorLine(QPlainTextEdit* e, int line) {
  QTextDocument* doc = e->document();
  const int count = EditorLines(e);
  if (line < 0 || line >= count) return;
  // A sole line has no neighbour whose line break could be removed with it, so the whole document
  // is emptied.
  if (count == 1) {
    e->clear();
    return;
  }
  QTextBlock block = doc->findBlockByNumber(line);
  QTextCursor c(block);
  if (line == count - 1) {
    // The last line takes the line break before it along.
    c.movePosition(QTextCursor::PreviousBlock);
    c.movePosition(QTextCursor::EndOfBlock);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  } else {
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
  }
  c.removeSelectedText();
}

void TrimEditor(QPlainTextEdit* e, int limit, bool fromBottom) {
  // A limit of 0 means no limit. Above that the loop ends, because each removal lowers the line
  // count.
  if (limit <= 0) return;
  while (EditorLines(e) > limit) RemoveEditorLine(e, fromBottom ? EditorLines(e) - 1 : 0);
}

void AddEditorLine(GadgetRec& g, QPlainTextEdit* e, int position, const QString& text) {
  const int count = EditorLines(e);
  if (count == 0) {
    e->setPlainText(text);
    return;
  }
  QTextCursor c(e->document());
  // A position equal to the count is an append too, as there is no line there to insert before.
  const bool append = position < 0 || position >= count;
  if (append) {
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    c.insertText(text);
  } else {
    // The cursor stands at the start of the line now at this position, so the text goes in first
    // and the block break after it pushes the old line down. Appending needs the opposite order.
    c = QTextCursor(e->document()->findBlockByNumber(position));
    c.insertText(text);
    c.insertBlock();
  }
  // Lines are dropped at the end away from the new one, so that it survives. With a limit of 3 and
  // lines a, b, c, appending d leaves b, c, d, while inserting d at 1 leaves a, d, b.
  TrimEditor(e, g.lineLimit, !append);
}

}  // namespace

// ---- Panels and containers ----------------------------------------------------------

bool PanelGadget(int number, int x, int y, int w, int h, int flags) {
  (void)flags;
  QWidget* parent = GadgetParent();
  if (!parent) return false;
  auto* panel = new PanelWidget(number, parent);
  panel->setGeometry(x, y, w, h);
  // The gadget list is opened only after a successful registration, so a false result leaves no
  // level to close. The same holds for ContainerGadget.
  if (!Register(number, panel, GadgetKind::Panel)) return false;
  // The level first points at the panel itself; AddGadgetItem redirects it to each page added
  // while it is the innermost level.
  PushList(panel, number);
  return true;
}

bool ContainerGadget(int number, int x, int y, int w, int h, int flags) {
  auto* c = NewChild<QFrame>(x, y, w, h);
  if (!c) return false;
  if (flags & Border) c->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  if (!Register(number, c, GadgetKind::Container)) return false;
  PushList(c, number);
  return true;
}

// A negative item means the last page of a panel. An unknown gadget, one of another kind or a page
// that does not exist pushes no level.
void OpenGadgetList(int gadget, int item) {
  GadgetRec* g = FindGadget(gadget);
  if (!g) return;
  if (g->window != S().gadgetListWindow) UseGadgetList(g->window);
  if (g->kind == GadgetKind::Container) {
    PushList(g->widget, gadget);
  } else if (PanelWidget* panel = PanelOf(g)) {
    QWidget* page = panel->Page(item < 0 ? panel->Count() - 1 : item);
    if (page) PushList(page, gadget);
  }
}

void CloseGadgetList() {
  if (!S().gadgetLists.empty()) S().gadgetLists.pop_back();
}

// ---- Value gadgets --------------------------------------------------------------------

bool SpinGadget(int number, int x, int y, int w, int h, int minimum, int maximum, int flags) {
  auto* spin = NewChild<SpinWidget>(x, y, w, h);
  if (!spin) return false;
  spin->edit->setReadOnly(flags & ReadOnly);
  spin->edit->setAlignment(AlignmentOf(flags));
  // The handlers keep the number, not the record, and UserClickSpinArrow looks the record up anew
  // at each click.
  QObject::connect(spin->up, &QToolButton::clicked, [number] { UserClickSpinArrow(number, true); });
  QObject::connect(spin->down, &QToolButton::clicked, [number] { UserClickSpinArrow(number, false); });
  if (!Register(number, spin, GadgetKind::Spin)) return false;
  GadgetRec* g = FindGadget(number);
  // The limits may come in either order: 10 and 0 give the range 0 to 10. The value starts at the
  // lower limit, but the field stays empty until the program writes its text.
  g->minimum = std::min(minimum, maximum);
  g->maximum = std::max(minimum, maximum);
  g->state = g->minimum;
  return true;
}

bool TrackBarGadget(int number, int x, int y, int w, int h, int minimum, int maximum, int flags) {
  auto* t = NewChild<QSlider>(x, y, w, h);
  if (!t) return false;
  t->setOrientation(flags & Vertical ? Qt::Vertical : Qt::Horizontal);
  t->setRange(std::min(minimum, maximum), std::max(minimum, maximum));
  // A click beside the handle moves a fifth of the range, 20 for 0 to 100, and at least 1 for
  // ranges shorter than 5.
  t->setPageStep(std::max(1, (t->maximum() - t->minimum()) / 5));
  if (flags & Ticks) {
    t->setTickPosition(flags & Vertical ? QSlider::TicksRight : QSlider::TicksBelow);
    // A mark per position, as long as the marks stay apart.
    const int length = flags & Vertical ? h : w;
    const int span = std::max(1, t->maximum() - t->minimum());
    // Aims at about 4 pixels between marks: a span of 100 over 200 pixels gives 400 / 200 = 2, a
    // mark at every second position. A span of 10 gives 0, raised to 1. The inner minimum of 4
    // also keeps a zero length from dividing by zero.
    t->setTickInterval(std::max(1, span * 4 / std::max(4, length)));
  }
  // Connected after setRange, which moves the initial 0 into a range such as 5 to 10 and emits
  // valueChanged. No guard is held in this function, so an earlier connection could queue an event
  // the user did not cause.
  QObject::connect(t, &QSlider::valueChanged, [number](int) {
    if (!S().programWrite) QueueGadget(number, FieldChange);
  });
  return Register(number, t, GadgetKind::TrackBar);
}

bool ScrollBarGadget(int number, int x, int y, int w, int h, int minimum, int maximum, int page,
                     int flags) {
  auto* s = NewChild<QScrollBar>(x, y, w, h);
  if (!s) return false;
  s->setOrientation(flags & Vertical ? Qt::Vertical : Qt::Horizontal);
  page = std::max(1, page);
  // The value is the first position shown, so it stops where the last page fits: 0 to 100 with a
  // page of 10 ends at 91, showing 91 to 100. A page longer than the range leaves only the
  // minimum.
  s->setRange(minimum, std::max(minimum, maximum - page + 1));
  s->setPageStep(page);
  s->setSingleStep(1);
  QObject::connect(s, &QScrollBar::valueChanged, [number](int) {
    if (!S().programWrite) QueueGadget(number, FieldChange);
  });
  return Register(number, s, GadgetKind::ScrollBar);
}

bool ComboBoxGadget(int number, int x, int y, int w, int h, int flags) {
  (void)flags;
  auto* c = NewChild<QComboBox>(x, y, w, h);
  if (!c) return false;
  // The height a combo box is given includes its drop-down list; the box itself is
  // one line high and the list shows as many items as the rest of that height holds.
  const int natural = c->sizeHint().height();
  // With a natural height of 24, a height up to 36 is taken as that of the box alone. A height of
  // 200 gives a box 24 high and a list of 200 / 24 = 8 items.
  if (h > natural + natural / 2) {
    c->resize(w, natural);
    c->setMaxVisibleItems(std::max(1, h / natural));
  }
  // activated is the user's choice only, never the program's.
  QObject::connect(c, &QComboBox::activated, [number](int) {
    if (!S().programWrite) QueueGadget(number, FieldChange);
  });
  return Register(number, c, GadgetKind::ComboBox);
}

bool ListGadget(int number, int x, int y, int w, int h, int flags) {
  (void)flags;
  auto* l = NewChild<QListWidget>(x, y, w, h);
  if (!l) return false;
  // The list view moves its current row by itself (to the first item when it gets
  // the focus), without selecting it. The selection is therefore kept in the record,
  // and only a row the user selects counts.
  QObject::connect(l, &QListWidget::currentRowChanged, l, [number, l](int row) {
    // The row is tested before the item is fetched, since a list without a current row reports -1,
    // for which there is no item.
    if (S().programWrite || row < 0 || !l->item(row)->isSelected()) return;
    GadgetRec* g = FindGadget(number);
    if (!g) return;
    g->state = row;
    QueueGadget(number, FieldChange);
  });
  if (!Register(number, l, GadgetKind::List)) return false;
  // The record exists only after Register, so the state for "nothing selected" is set here.
  FindGadget(number)->state = -1;
  return true;
}

bool EditorGadget(int number, int x, int y, int w, int h, int flags) {
  auto* e = NewChild<QPlainTextEdit>(x, y, w, h);
  if (!e) return false;
  e->setReadOnly(flags & ReadOnly);
  e->setLineWrapMode(QPlainTextEdit::NoWrap);
  QObject::connect(e, &QPlainTextEdit::textChanged, [number] {
    if (!S().programWrite) QueueGadget(number, FieldChange);
  });
  return Register(number, e, GadgetKind::Editor);
}

// ---- Items ------------------------------------------------------------------------------

void AddGadgetItem(int number, int position, const std::string& text) {
  GadgetRec* g = FindGadget(number);
  if (!g) return;
  // Held until the function returns, because the widgets emit their signals during the write: the
  // first tab changes the current page, and an editor reports each text change.
  ProgramWrite guard;
  const QString t = QString::fromStdString(text);
  if (PanelWidget* panel = PanelOf(g)) {
    const int at = panel->Insert(position, t);
    // While the panel's gadget list is open, the new page takes the gadgets that
    // follow.
    auto& lists = S().gadgetLists;
    // Only the innermost level is redirected; a panel whose list lies further out keeps its level
    // as it is.
    if (!lists.empty() && lists.back().gadget == number) lists.back().parent = panel->Page(at);
  } else if (QComboBox* c = ComboOf(g)) {
    // The toolkit selects the first item put into an empty box; the program's box
    // stays without a selection until it or the user picks one.
    const int selected = c->currentIndex();
    const int at = position < 0 || position > c->count() ? c->count() : position;
    c->insertItem(at, t);
    // The selection follows its item, not its index: with item 2 selected, inserting at 1 or at 2
    // makes it 3, and inserting at 3 leaves it.
    c->setCurrentIndex(selected < 0 ? -1 : (at <= selected ? selected + 1 : selected));
  } else if (QListWidget* l = ListOf(g)) {
    const int at = position < 0 || position > l->count() ? l->count() : position;
    l->insertItem(at, t);
    // The same shift for the selection kept in the record. Without a selection it is -1, which no
    // insert position reaches.
    if (g->state >= at) ++g->state;
  } else if (QPlainTextEdit* e = EditorOf(g)) {
    AddEditorLine(*g, e, position, t);
  }
}

void RemoveGadgetItem(int number, int position) {
  GadgetRec* g = FindGadget(number);
  if (!g || position < 0) return;
  ProgramWrite guard;
  if (PanelWidget* panel = PanelOf(g)) {
    panel->Remove(position);
    // The page's gadgets are gone with it; so are their numbers.
    PurgeDeadGadgets();
  } else if (QComboBox* c = ComboOf(g)) {
    if (position < c->count()) c->removeItem(position);
  } else if (QListWidget* l = ListOf(g)) {
    if (position >= l->count()) return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete l->takeItem(position);
    // Removing the selected row leaves no selection, even if the view makes a neighbour current.
    // With row 4 selected, removing row 2 makes it 3.
    if (g->state == position) g->state = -1;
    else if (g->state > position) --g->state;
  } else if (QPlainTextEdit* e = EditorOf(g)) {
    RemoveEditorLine(e, position);
  }
}

void ClearGadgetItems(int number) {
  GadgetRec* g = FindGadget(number);
  if (!g) return;
  ProgramWrite guard;
  if (PanelWidget* panel = PanelOf(g)) {
    while (panel->Count() > 0) panel->Remove(panel->Count() - 1);
    // Deleting the pages also destroyed the gadgets on them; their records are cleared once, after
    // the last page.
    PurgeDeadGadgets();
  } else if (QComboBox* c = ComboOf(g)) {
    c->clear();
  } else if (QListWidget* l = ListOf(g)) {
    l->clear();
    // The row change that clear causes is ignored by the list's handler under the guard, so the
    // record must be reset here.
    g->state = -1;
  } else if (QPlainTextEdit* e = EditorOf(g)) {
    e->clear();
  }
}

int CountGadgetItems(int number) {
  GadgetRec* g = FindGadget(number);
  if (PanelWidget* panel = PanelOf(g)) return panel->Count();
  if (QComboBox* c = ComboOf(g)) return c->count();
  if (QListWidget* l = ListOf(g)) return l->count();
  if (QPlainTextEdit* e = EditorOf(g)) return EditorLines(e);
  return 0;
}

std::string GetGadgetItemText(int number, int position) {
  GadgetRec* g = FindGadget(number);
  // CountGadgetItems gives 0 for unknown gadgets and kinds without items, so this one test keeps
  // every branch below in range.
  if (!g || position < 0 || position >= CountGadgetItems(number)) return std::string();
  if (PanelWidget* panel = PanelOf(g)) return panel->Bar()->tabText(position).toStdString();
  if (QComboBox* c = ComboOf(g)) return c->itemText(position).toStdString();
  if (QListWidget* l = ListOf(g)) return l->item(position)->text().toStdString();
  if (QPlainTextEdit* e = EditorOf(g)) return e->document()->findBlockByNumber(position).text().toStdString();
  return std::string();
}

void SetGadgetItemText(int number, int position, const std::string& text) {
  GadgetRec* g = FindGadget(number);
  if (!g || position < 0 || position >= CountGadgetItems(number)) return;
  ProgramWrite guard;
  const QString t = QString::fromStdString(text);
  if (PanelWidget* panel = PanelOf(g)) {
    panel->Bar()->setTabText(position, t);
  } else if (QComboBox* c = ComboOf(g)) {
    c->setItemText(position, t);
  } else if (QListWidget* l = ListOf(g)) {
    l->item(position)->setText(t);
  } else if (QPlainTextEdit* e = EditorOf(g)) {
    QTextCursor cursor(e->document()->findBlockByNumber(position));
    // The selection stops before the line break, so the neighbouring lines stay apart when
    // insertText replaces it.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(t);
  }
}

void SetEditorLineLimit(int number, int lines) {
  GadgetRec* g = FindGadget(number);
  QPlainTextEdit* e = EditorOf(g);
  // A null editor covers an unknown number as well, so the record can be used below without a test
  // of its own.
  if (!e) return;
  ProgramWrite guard;
  g->lineLimit = std::max(0, lines);
  // Lines over a new limit go from the bottom at once: a limit of 2 on a, b, c leaves a, b. A
  // negative limit was stored as 0 and trims nothing.
  TrimEditor(e, g->lineLimit, true);
}

// ---- The generic gadget operations for these kinds -----------------------------------

namespace detail {

// The result says whether the kind is handled here, not whether the state was accepted. No guard
// is taken, so the caller must hold a ProgramWrite, or a changed tab or slider value would queue
// an event.
bool SetExtraGadgetState(GadgetRec& g, int number, int state) {
  (void)number;
  QWidget* w = g.widget;
  switch (g.kind) {
    case GadgetKind::Panel: {
      auto* panel = static_cast<PanelWidget*>(w);
      // An index without a tab leaves the current page, whereas combo boxes and lists below lose
      // their selection.
      if (state >= 0 && state < panel->Count()) panel->Bar()->setCurrentIndex(state);
      return true;
    }
    case GadgetKind::Spin:
      // Kept as written, even outside the range; the text is the program's own.
      g.state = state;
      return true;
    // The slider itself limits the value to its range, as the scroll bar does below.
    case GadgetKind::TrackBar: static_cast<QSlider*>(w)->setValue(state); return true;
    case GadgetKind::ScrollBar: static_cast<QScrollBar*>(w)->setValue(state); return true;
    case GadgetKind::ComboBox: {
      auto* c = static_cast<QComboBox*>(w);
      c->setCurrentIndex(state >= 0 && state < c->count() ? state : -1);
      return true;
    }
    case GadgetKind::List: {
      auto* l = static_cast<QListWidget*>(w);
      // Recorded here because the list's handler does nothing during a program write.
      g.state = state >= 0 && state < l->count() ? state : -1;
      l->setCurrentRow(g.state);
      return true;
    }
    case GadgetKind::Container:
    case GadgetKind::Editor:
      return true;
    default:
      return false;
  }
}

bool GetExtraGadgetState(const GadgetRec& g, int* state) {
  QWidget* w = g.widget;
  switch (g.kind) {
    case GadgetKind::Panel: *state = static_cast<PanelWidget*>(w)->Bar()->currentIndex(); return true;
    case GadgetKind::Spin: *state = g.state; return true;
    case GadgetKind::TrackBar: *state = static_cast<QSlider*>(w)->value(); return true;
    case GadgetKind::ScrollBar: *state = static_cast<QScrollBar*>(w)->value(); return true;
    case GadgetKind::ComboBox: *state = static_cast<QComboBox*>(w)->currentIndex(); return true;
    // Taken from the record and not from the view, whose current row can move without a selection.
    // For a kind not handled here, *state is left untouched.
    case GadgetKind::List: *state = g.state; return true;
    case GadgetKind::Container:
    case GadgetKind::Editor: *state = 0; return true;
    default: return false;
  }
}

bool SetExtraGadgetText(GadgetRec& g, const QString& text) {
  QWidget* w = g.widget;
  switch (g.kind) {
    case GadgetKind::Spin: static_cast<SpinWidget*>(w)->edit->setText(text); return true;
    case GadgetKind::Editor: static_cast<QPlainTextEdit*>(w)->setPlainText(text); return true;
    case GadgetKind::ComboBox: {
      auto* c = static_cast<QComboBox*>(w);
      // A text that matches no item gives -1, which clears the selection.
      c->setCurrentIndex(c->findText(text));
      return true;
    }
    case GadgetKind::Panel:
    case GadgetKind::Container:
    case GadgetKind::TrackBar:
    case GadgetKind::ScrollBar:
    case GadgetKind::List:
      return true;
    default:
      return false;
  }
}

bool GetExtraGadgetText(const GadgetRec& g, std::string* text) {
  QWidget* w = g.widget;
  switch (g.kind) {
    case GadgetKind::Spin: *text = static_cast<SpinWidget*>(w)->edit->text().toStdString(); return true;
    case GadgetKind::Editor: *text = static_cast<QPlainTextEdit*>(w)->toPlainText().toStdString(); return true;
    case GadgetKind::ComboBox: *text = static_cast<QComboBox*>(w)->currentText().toStdString(); return true;
    case GadgetKind::List: {
      // A state of -1 yields no item, and so an empty text.
      auto* item = static_cast<QListWidget*>(w)->item(g.state);
      *text = item ? item->text().toStdString() : std::string();
      return true;
    }
    case GadgetKind::Panel: {
      // With no tabs the index is -1, for which the bar returns an empty text.
      auto* bar = static_cast<PanelWidget*>(w)->Bar();
      *text = bar->tabText(bar->currentIndex()).toStdString();
      return true;
    }
    case GadgetKind::Container:
    case GadgetKind::TrackBar:
    case GadgetKind::ScrollBar:
      text->clear();
      return true;
    default:
      return false;
  }
}

void UserClickSpinArrow(int number, bool up) {
  GadgetRec* g = FindGadget(number);
  if (!g || g->kind != GadgetKind::Spin || !g->widget->isEnabled()) return;
  // A step from a value outside the range lands in the range.
  const int next = std::clamp(g->state + (up ? 1 : -1), g->minimum, g->maximum);
  // At a limit the step changes nothing and queues nothing, so holding an arrow there stays
  // silent. In a range of 0 to 10, a value of 50 becomes 10 with either arrow. The field's text is
  // not touched; the program can update it when it gets the event.
  if (next == g->state) return;
  g->state = next;
  QueueGadget(number, FieldChange);
}

// Performs a change as if the user had made it. Panels, track bars and scroll bars are written
// without a guard, so their own signal handlers queue the event, and only if the value really
// changes.
void UserChangeGadgetState(int number, int state) {
  GadgetRec* g = FindGadget(number);
  if (!g || !g->widget->isEnabled()) return;
  QWidget* w = g->widget;
  switch (g->kind) {
    case GadgetKind::Panel: {
      auto* panel = static_cast<PanelWidget*>(w);
      if (state >= 0 && state < panel->Count()) panel->Bar()->setCurrentIndex(state);
      break;
    }
    case GadgetKind::TrackBar: static_cast<QSlider*>(w)->setValue(state); break;
    case GadgetKind::ScrollBar: static_cast<QScrollBar*>(w)->setValue(state); break;
    case GadgetKind::List: {
      auto* l = static_cast<QListWidget*>(w);
      if (state < 0 || state >= l->count()) break;
      {
        ProgramWrite guard;
        // The guard silences the list's handler so that the choice is queued once, below. This way
        // choosing the row already selected also counts as an event.
        l->setCurrentRow(state);
      }
      g->state = state;
      QueueGadget(number, FieldChange);
      break;
    }
    case GadgetKind::ComboBox: {
      auto* c = static_cast<QComboBox*>(w);
      if (state < 0 || state >= c->count()) break;
      {
        ProgramWrite guard;
        c->setCurrentIndex(state);
      }
      // Queued by hand, since setCurrentIndex does not emit the activated signal that the box's
      // handler listens to.
      QueueGadget(number, FieldChange);
      break;
    }
    default:
      break;
  }
}

}  // namespace detail

}  // namespace plat
