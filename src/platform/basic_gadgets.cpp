// The basic gadget kinds (buttons, texts, string fields, frames, images, options,
// check boxes, progress bars), the gadget table engine and the operations every
// gadget shares. The other kinds add their part in gadgets.cpp.
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstring>

#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace plat {

using namespace detail;

namespace detail {

QWidget* GadgetParent() {
  WindowRec* win = FindWindow(S().gadgetListWindow);
  if (!win) return nullptr;
  auto& lists = S().gadgetLists;
  while (!lists.empty() && !lists.back().parent) lists.pop_back();
  if (!lists.empty()) return lists.back().parent;
  return win->client;
}

bool Register(int number, QWidget* w, GadgetKind kind, bool keepsFont) {
  if (number <= 0) {
    delete w;
    return false;
  }
  FreeGadget(number);
  GadgetRec rec;
  rec.widget = w;
  rec.kind = kind;
  rec.window = S().gadgetListWindow;
  rec.namedFont = DefaultGadgetFont();
  rec.keepsFont = keepsFont;
  w->setProperty("k29gadget", number);
  w->setFont(rec.namedFont);
  // A click belongs to the gadget it lands on, never also to the container or panel
  // around it.
  w->setAttribute(Qt::WA_NoMousePropagation);
  GadgetRec& added = S().gadgets[number] = rec;
  FitGadgetText(added);
  ApplyColour(number);
  w->show();
  return true;
}

void PurgeDeadGadgets() {
  for (auto it = S().gadgets.begin(); it != S().gadgets.end();) {
    if (!it->second.widget) it = S().gadgets.erase(it);
    else ++it;
  }
}

Qt::Alignment AlignmentOf(int flags) {
  if (flags & AlignCenter) return Qt::AlignHCenter | Qt::AlignVCenter;
  if (flags & AlignRight) return Qt::AlignRight | Qt::AlignVCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}

namespace {

// The rectangle in which `now` differs from `before` (all of `now` when their sizes or
// formats differ; empty when their pixels are the same). Whole rows are compared first;
// on the rows that differ, only the columns outside the bounds found so far.
QRect ChangedRect(const QImage& before, const QImage& now) {
  const QRect all(QPoint(0, 0), now.size());
  if (before.size() != now.size() || before.format() != now.format() || before.depth() != 32 ||
      now.depth() != 32)
    return all;
  const int w = now.width(), h = now.height();
  const size_t rowBytes = static_cast<size_t>(w) * 4u;
  auto sameRow = [&](int y) { return std::memcmp(before.constScanLine(y), now.constScanLine(y), rowBytes) == 0; };
  int top = 0;
  while (top < h && sameRow(top)) ++top;
  if (top == h) return QRect();
  int bottom = h - 1;
  while (bottom > top && sameRow(bottom)) --bottom;
  int left = w, right = -1;
  for (int y = top; y <= bottom; ++y) {
    const auto* a = reinterpret_cast<const uint32_t*>(before.constScanLine(y));
    const auto* b = reinterpret_cast<const uint32_t*>(now.constScanLine(y));
    if (left > 0 && std::memcmp(a, b, static_cast<size_t>(left) * 4u) != 0) {
      int x = 0;
      while (a[x] == b[x]) ++x;
      left = x;
    }
    const int from = std::max(right + 1, left);
    if (from < w && std::memcmp(a + from, b + from, static_cast<size_t>(w - from) * 4u) != 0) {
      int x = w - 1;
      while (a[x] == b[x]) --x;
      right = x;
    }
  }
  if (right < left) return QRect();
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

// An image gadget: keeps its own copy of the pixels it shows and paints from it, so that
// showing an image neither converts it nor holds on to the program's image (which the
// program then draws on without a copy being made). A new image repaints only the
// rectangle in which it differs from what is shown, and only that is copied; the very
// image shown last, not written to since, costs nothing.
class ImageLabel : public QLabel {
 public:
  explicit ImageLabel(QWidget* parent) : QLabel(parent) {}

  void ShowImage(const QImage& image) {
    if (showing_ && image.cacheKey() == sourceKey_) return;
    if (!text().isEmpty()) QLabel::clear();
    const QRect contents = contentsRect();
    if (!showing_ || shown_.size() != image.size() || shown_.format() != image.format()) {
      shown_ = image.copy();
      update();
    } else if (const QRect changed = ChangedRect(shown_, image); !changed.isEmpty()) {
      const size_t bytes = static_cast<size_t>(changed.width()) * 4u;
      for (int y = changed.top(); y <= changed.bottom(); ++y) {
        std::memcpy(shown_.scanLine(y) + changed.left() * 4, image.constScanLine(y) + changed.left() * 4, bytes);
      }
      update(changed.translated(contents.topLeft()));
    }
    sourceKey_ = image.cacheKey();
    showing_ = true;
    UpdateOpaque();
  }

  void DropImage() {
    if (!showing_) return;
    showing_ = false;
    shown_ = QImage();
    sourceKey_ = 0;
    UpdateOpaque();
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!showing_) {
      QLabel::paintEvent(event);
      return;
    }
    QPainter p(this);
    drawFrame(&p);
    const QRect contents = contentsRect();
    const QRect area = event->rect() & QRect(contents.topLeft(), shown_.size()) & contents;
    if (!area.isEmpty()) p.drawImage(area.topLeft(), shown_, area.translated(-contents.topLeft()));
  }

 private:
  // An image that covers the whole gadget paints every pixel of it: what lies below
  // need not be painted first.
  void UpdateOpaque() {
    const bool covers = showing_ && frameWidth() == 0 && shown_.width() >= width() && shown_.height() >= height();
    if (testAttribute(Qt::WA_OpaquePaintEvent) != covers) setAttribute(Qt::WA_OpaquePaintEvent, covers);
  }

  QImage shown_;              // its own pixels, shared with nobody
  qint64 sourceKey_ = 0;      // the image they were last brought up to date from
  bool showing_ = false;
};

void ShowImageOnGadget(GadgetRec& g, const QImage& image) {
  if (auto* label = dynamic_cast<ImageLabel*>(g.widget.data())) label->ShowImage(image);
}

void ShowImageIn(GadgetRec& g) {
  auto* label = dynamic_cast<ImageLabel*>(g.widget.data());
  if (!label) return;
  auto it = S().images.find(g.image);
  if (it == S().images.end()) {
    label->DropImage();
    label->clear();
    return;
  }
  SettleImage(g.image);
  label->ShowImage(it->second);
}

}  // namespace detail

namespace {

template <typename T>
T* NewGadget(int x, int y, int w, int h) {
  QWidget* parent = GadgetParent();
  if (!parent) return nullptr;
  auto* widget = new T(parent);
  widget->setGeometry(x, y, w, h);
  return widget;
}

}  // namespace

// ---- Gadgets -------------------------------------------------------------------

bool ButtonGadget(int number, int x, int y, int w, int h, const std::string& text, int flags) {
  QWidget* parent = GadgetParent();
  if (!parent) return false;
  if (flags & MultiLine) {
    // A push button cannot wrap its text; a tool button with a wrapping label can.
    auto* b = new QPushButton(parent);
    b->setGeometry(x, y, w, h);
    auto* label = new QLabel(QString::fromStdString(text), b);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    // The lines may use the whole face inside the button's border.
    label->setGeometry(1, 1, w - 2, h - 2);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    b->setProperty("k29label", QVariant::fromValue<QObject*>(label));
    b->setFocusPolicy(Qt::NoFocus);
    QObject::connect(b, &QPushButton::clicked, [number] { QueueGadget(number, LeftClick); });
    return Register(number, b, GadgetKind::Button);
  }
  auto* b = new QPushButton(QString::fromStdString(text), parent);
  b->setGeometry(x, y, w, h);
  b->setCheckable(flags & Toggle);
  b->setFlat(flags & Flat);
  b->setFocusPolicy(Qt::NoFocus);
  QObject::connect(b, &QPushButton::clicked, [number] { QueueGadget(number, LeftClick); });
  return Register(number, b, GadgetKind::Button);
}

bool TextGadget(int number, int x, int y, int w, int h, const std::string& text, int flags) {
  auto* l = NewGadget<QLabel>(x, y, w, h);
  if (!l) return false;
  l->setText(QString::fromStdString(text));
  l->setAlignment(AlignmentOf(flags));
  if (flags & Border) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return Register(number, l, GadgetKind::Text, flags & LongText);
}

bool StringGadget(int number, int x, int y, int w, int h, const std::string& text, int flags) {
  auto* e = NewGadget<QLineEdit>(x, y, w, h);
  if (!e) return false;
  e->setText(QString::fromStdString(text));
  e->setReadOnly(flags & ReadOnly);
  e->setAlignment(AlignmentOf(flags));
  if (flags & Numeric) e->setInputMask("");
  if (flags & Borderless) e->setFrame(false);
  // textEdited fires only for the user's edits, never for the program's writes.
  QObject::connect(e, &QLineEdit::textEdited, [number] { QueueGadget(number, FieldChange); });
  if (!Register(number, e, GadgetKind::String)) return false;
  S().gadgets[number].emptiedOnFocus = (flags & EmptiedOnFocus) != 0;
  return true;
}

bool FrameGadget(int number, int x, int y, int w, int h, const std::string& text, int flags) {
  QWidget* parent = GadgetParent();
  if (!parent) return false;
  // A frame with or without a caption looks the same; only the flat kind is a plain line.
  if (flags & FlatFrame) {
    auto* f = new QFrame(parent);
    f->setGeometry(x, y, w, h);
    f->setFrameStyle(QFrame::Box | QFrame::Sunken);
    f->setAttribute(Qt::WA_TransparentForMouseEvents);
    f->lower();
    return Register(number, f, GadgetKind::Frame);
  }
  auto* g = new QGroupBox(QString::fromStdString(text), parent);
  g->setGeometry(x, y, w, h);
  g->setAttribute(Qt::WA_TransparentForMouseEvents);
  g->lower();
  return Register(number, g, GadgetKind::Frame);
}

bool ImageGadget(int number, int x, int y, int w, int h, int image, int flags) {
  auto* l = NewGadget<ImageLabel>(x, y, w, h);
  if (!l) return false;
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (flags & Border) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Moves without a button held are passed on as raw messages too.
  l->setMouseTracking(true);
  if (!Register(number, l, GadgetKind::Image)) return false;
  GadgetRec* g = FindGadget(number);
  g->image = image;
  ShowImageIn(*g);
  return true;
}

bool OptionGadget(int number, int x, int y, int w, int h, const std::string& text, int group) {
  auto* r = NewGadget<QRadioButton>(x, y, w, h);
  if (!r) return false;
  r->setText(QString::fromStdString(text));
  // Exclusion is kept by the layer so that a group can also have no option set.
  r->setAutoExclusive(false);
  QObject::connect(r, &QRadioButton::clicked, [number] {
    SetGadgetState(number, 1);
    QueueGadget(number, LeftClick);
  });
  if (!Register(number, r, GadgetKind::Option)) return false;
  FindGadget(number)->group = group;
  return true;
}

bool CheckBoxGadget(int number, int x, int y, int w, int h, const std::string& text, int flags) {
  (void)flags;
  auto* c = NewGadget<QCheckBox>(x, y, w, h);
  if (!c) return false;
  c->setText(QString::fromStdString(text));
  QObject::connect(c, &QCheckBox::clicked, [number] { QueueGadget(number, LeftClick); });
  return Register(number, c, GadgetKind::CheckBox);
}

bool ProgressBarGadget(int number, int x, int y, int w, int h, int minimum, int maximum, int flags) {
  auto* p = NewGadget<QProgressBar>(x, y, w, h);
  if (!p) return false;
  p->setRange(minimum, maximum);
  p->setValue(minimum);
  p->setTextVisible(false);
  if (flags & Vertical) p->setOrientation(Qt::Vertical);
  return Register(number, p, GadgetKind::ProgressBar);
}

bool CreateGadgets(std::span<const GadgetDef> table) {
  bool ok = true;
  for (const GadgetDef& d : table) {
    const std::string text = d.text ? d.text : "";
    bool made = false;
    switch (d.kind) {
      case GadgetKind::Button: made = ButtonGadget(d.number, d.x, d.y, d.w, d.h, text, d.flags); break;
      case GadgetKind::Text: made = TextGadget(d.number, d.x, d.y, d.w, d.h, text, d.flags); break;
      case GadgetKind::String: made = StringGadget(d.number, d.x, d.y, d.w, d.h, text, d.flags); break;
      case GadgetKind::Frame: made = FrameGadget(d.number, d.x, d.y, d.w, d.h, text, d.flags); break;
      case GadgetKind::Image: made = ImageGadget(d.number, d.x, d.y, d.w, d.h, d.value, d.flags); break;
      case GadgetKind::Option: made = OptionGadget(d.number, d.x, d.y, d.w, d.h, text, d.value); break;
      case GadgetKind::CheckBox: made = CheckBoxGadget(d.number, d.x, d.y, d.w, d.h, text, d.flags); break;
      case GadgetKind::ProgressBar:
        made = ProgressBarGadget(d.number, d.x, d.y, d.w, d.h, 0, d.value > 0 ? d.value : 100, d.flags);
        break;
      case GadgetKind::Panel: made = PanelGadget(d.number, d.x, d.y, d.w, d.h, d.flags); break;
      case GadgetKind::Tab:
        made = IsGadget(d.number) && FindGadget(d.number)->kind == GadgetKind::Panel;
        if (made) {
          // With the panel's list open the new page replaces the previous one on it;
          // otherwise the list of the new page is opened.
          const bool open = !S().gadgetLists.empty() && S().gadgetLists.back().gadget == d.number;
          AddGadgetItem(d.number, -1, text);
          if (!open) OpenGadgetList(d.number, -1);
        }
        break;
      case GadgetKind::Container: made = ContainerGadget(d.number, d.x, d.y, d.w, d.h, d.flags); break;
      case GadgetKind::CloseList:
        CloseGadgetList();
        made = true;
        break;
      case GadgetKind::Spin:
        made = SpinGadget(d.number, d.x, d.y, d.w, d.h, d.minimum, d.maximum, d.flags);
        break;
      case GadgetKind::TrackBar:
        made = TrackBarGadget(d.number, d.x, d.y, d.w, d.h, d.minimum, d.maximum, d.flags);
        break;
      case GadgetKind::ScrollBar:
        made = ScrollBarGadget(d.number, d.x, d.y, d.w, d.h, d.minimum, d.maximum,
                               d.value > 0 ? d.value : 1, d.flags);
        break;
      case GadgetKind::ComboBox: made = ComboBoxGadget(d.number, d.x, d.y, d.w, d.h, d.flags); break;
      case GadgetKind::List: made = ListGadget(d.number, d.x, d.y, d.w, d.h, d.flags); break;
      case GadgetKind::Editor: made = EditorGadget(d.number, d.x, d.y, d.w, d.h, d.flags); break;
    }
    if (made && !text.empty() && (d.kind == GadgetKind::Spin || d.kind == GadgetKind::Editor))
      SetGadgetText(d.number, text);
    if (made && d.font != 0) SetGadgetFont(d.number, d.font);
    ok = ok && made;
  }
  return ok;
}

bool IsGadget(int number) { return FindGadget(number) != nullptr; }

int GadgetWindow(int number) {
  GadgetRec* g = FindGadget(number);
  return g ? g->window : 0;
}

void FreeGadget(int number) {
  auto it = S().gadgets.find(number);
  if (it == S().gadgets.end()) return;
  QPointer<QWidget> w = it->second.widget;
  S().gadgets.erase(it);
  if (w) {
    ProgramWrite guard;
    delete w.data();
  }
  // Gadgets on a freed panel or container go with it.
  PurgeDeadGadgets();
}

void SetGadgetText(int number, const std::string& text) {
  GadgetRec* g = FindGadget(number);
  if (!g) return;
  ProgramWrite guard;
  const QString t = QString::fromStdString(text);
  if (SetExtraGadgetText(*g, t)) return;
  QWidget* w = g->widget;
  if (auto* l = qobject_cast<QLabel*>(w)) {
    if (auto* image = dynamic_cast<ImageLabel*>(l); image && !t.isEmpty()) image->DropImage();
    if (l->text() == t) return;
    l->setText(t);
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // Writing the text a field already shows would repaint it and put its cursor to the
    // end: unless the user has moved the cursor or selected, it is left as it is.
    if (e->text() == t && !e->isModified() && !e->hasSelectedText() && e->cursorPosition() == t.size()) return;
    e->setText(t);
  }
  else if (auto* gb = qobject_cast<QGroupBox*>(w)) gb->setTitle(t);
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (auto* label = qobject_cast<QLabel*>(b->property("k29label").value<QObject*>())) label->setText(t);
    else b->setText(t);
  }
  FitGadgetText(*g);
}

namespace {

QLineEdit* StringField(int number) {
  GadgetRec* g = FindGadget(number);
  if (!g || g->kind != GadgetKind::String) return nullptr;
  return qobject_cast<QLineEdit*>(g->widget.data());
}

// The toolkit counts caret positions in UTF-16 units, the program in bytes of UTF-8.
int Utf8Position(const QString& text, int units) {
  return static_cast<int>(text.left(units).toUtf8().size());
}

int Utf16Position(const QString& text, int bytes) {
  const QByteArray utf8 = text.toUtf8();
  qsizetype b = std::clamp<qsizetype>(bytes, 0, utf8.size());
  // Back over the continuation bytes to the start of the character.
  while (b > 0 && b < utf8.size() && (static_cast<unsigned char>(utf8[b]) & 0xC0) == 0x80) --b;
  return static_cast<int>(QString::fromUtf8(utf8.left(b)).size());
}

}  // namespace

int GetStringFieldCaret(int number) {
  QLineEdit* e = StringField(number);
  return e ? Utf8Position(e->text(), e->cursorPosition()) : 0;
}

void SetStringFieldText(int number, const std::string& text, int caret) {
  QLineEdit* e = StringField(number);
  if (!e) return;
  ProgramWrite guard;
  const QString t = QString::fromStdString(text);
  if (e->text() != t) e->setText(t);
  e->setCursorPosition(Utf16Position(t, caret));
}

bool StringFieldHasFrame(int number) {
  GadgetRec* g = FindGadget(number);
  if (!g || g->kind != GadgetKind::String) return false;
  auto* e = qobject_cast<QLineEdit*>(g->widget.data());
  return e && e->hasFrame();
}

std::string GetGadgetText(int number) {
  GadgetRec* g = FindGadget(number);
  if (!g) return std::string();
  std::string extra;
  if (GetExtraGadgetText(*g, &extra)) return extra;
  QWidget* w = g->widget;
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
  if (auto* gb = qobject_cast<QGroupBox*>(w)) return gb->title().toStdString();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (auto* label = qobject_cast<QLabel*>(b->property("k29label").value<QObject*>()))
      return label->text().toStdString();
    return b->text().toStdString();
  }
  return std::string();
}

void SetGadgetState(int number, int state) {
  GadgetRec* g = FindGadget(number);
  if (!g) return;
  ProgramWrite guard;
  if (SetExtraGadgetState(*g, number, state)) return;
  QWidget* w = g->widget;
  switch (g->kind) {
    case GadgetKind::Option: {
      auto* r = qobject_cast<QRadioButton*>(w);
      if (state != 0) {
        for (auto& [n, other] : S().gadgets) {
          if (n != number && other.kind == GadgetKind::Option && other.group == g->group &&
              other.window == g->window && other.widget) {
            qobject_cast<QRadioButton*>(other.widget.data())->setChecked(false);
          }
        }
      }
      r->setChecked(state != 0);
      break;
    }
    case GadgetKind::CheckBox:
      qobject_cast<QCheckBox*>(w)->setChecked(state != 0);
      break;
    case GadgetKind::Button:
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->isCheckable()) b->setChecked(state != 0);
      break;
    case GadgetKind::ProgressBar: {
      auto* p = qobject_cast<QProgressBar*>(w);
      // Values beyond the range show a full (or empty) bar.
      p->setValue(std::clamp(state, p->minimum(), p->maximum()));
      g->state = state;
      break;
    }
    case GadgetKind::Image:
      g->image = state;
      ShowImageIn(*g);
      break;
    default:
      break;
  }
}

int GetGadgetState(int number) {
  GadgetRec* g = FindGadget(number);
  if (!g) return 0;
  int extra = 0;
  if (GetExtraGadgetState(*g, &extra)) return extra;
  QWidget* w = g->widget;
  switch (g->kind) {
    case GadgetKind::Option: return qobject_cast<QRadioButton*>(w)->isChecked() ? 1 : 0;
    case GadgetKind::CheckBox: return qobject_cast<QCheckBox*>(w)->isChecked() ? 1 : 0;
    case GadgetKind::Button: return qobject_cast<QPushButton*>(w)->isChecked() ? 1 : 0;
    case GadgetKind::ProgressBar: return g->state;
    case GadgetKind::Image: return g->image;
    default: return 0;
  }
}

void DisableGadget(int number, bool disabled) {
  if (GadgetRec* g = FindGadget(number)) g->widget->setEnabled(!disabled);
}

bool IsGadgetDisabled(int number) {
  GadgetRec* g = FindGadget(number);
  return g ? !g->widget->isEnabled() : false;
}

void HideGadget(int number, bool hidden) {
  if (GadgetRec* g = FindGadget(number)) g->widget->setVisible(!hidden);
}

bool IsGadgetHidden(int number) {
  GadgetRec* g = FindGadget(number);
  return g ? g->widget->isHidden() : false;
}

void ResizeGadget(int number, int x, int y, int w, int h) {
  GadgetRec* g = FindGadget(number);
  if (!g) return;
  g->widget->setGeometry(x, y, w, h);
  // A MultiLine button's lines use its whole face inside the border.
  if (auto* label = qobject_cast<QLabel*>(g->widget->property("k29label").value<QObject*>()))
    label->setGeometry(1, 1, w - 2, h - 2);
  FitGadgetText(*g);
}

int GadgetX(int number) {
  GadgetRec* g = FindGadget(number);
  return g ? g->widget->x() : 0;
}
int GadgetY(int number) {
  GadgetRec* g = FindGadget(number);
  return g ? g->widget->y() : 0;
}
int GadgetWidth(int number) {
  GadgetRec* g = FindGadget(number);
  return g ? g->widget->width() : 0;
}
int GadgetHeight(int number) {
  GadgetRec* g = FindGadget(number);
  return g ? g->widget->height() : 0;
}

void SetActiveGadget(int number) {
  GadgetRec* g = FindGadget(number);
  if (!g) return;
  ProgramWrite guard;
  // The program's focus: the user's next click into a field is a first one again.
  S().usersField = nullptr;
  g->widget->setFocus(Qt::OtherFocusReason);
}

void SetGadgetFont(int number, int font) {
  GadgetRec* g = FindGadget(number);
  auto it = S().fonts.find(font);
  if (!g || it == S().fonts.end()) return;
  g->namedFont = ScreenFont(it->second);
  g->widget->setFont(g->namedFont);
  FitGadgetText(*g);
}

void SetGadgetToolTip(int number, const std::string& text) {
  if (GadgetRec* g = FindGadget(number)) g->widget->setToolTip(QString::fromStdString(text));
}

std::string GetGadgetToolTip(int number) {
  GadgetRec* g = FindGadget(number);
  return g ? g->widget->toolTip().toStdString() : std::string();
}

}  // namespace plat
