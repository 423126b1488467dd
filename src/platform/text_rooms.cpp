// The room each gadget kind leaves its text, as its style lays the gadget out, and the
// font size a text is drawn in: its gadget's font, or a smaller whole pixel size of it
// where the text would not fit.
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/ui_internal.h"

namespace plat::detail {

namespace {

// The smallest size a text is drawn in to make it fit; below it a text would no longer
// read, and one that does not fit even then stays cut.
constexpr int kSmallestPixels = 7;

QRect ButtonRoom(QAbstractButton* b, QStyle::SubElement element) {
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = b->text();
  opt.icon = b->icon();
  opt.iconSize = b->iconSize();
  if (auto* p = qobject_cast<QPushButton*>(b); p && p->isFlat()) opt.features |= QStyleOptionButton::Flat;
  return b->style()->subElementRect(element, &opt, b);
}

// As the label lays out a plain text: inside its frame and margin, and, when it has a
// frame and no indent of its own, half an "x" of `font` in from the side it is aligned to.
QRect LabelRoom(QLabel* l, const QFont& font) {
  QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
  int indent = l->indent();
  if (indent < 0 && l->frameWidth() > 0) indent = QFontMetrics(font).horizontalAdvance(QLatin1Char('x')) / 2;
  if (indent > 0) {
    if (l->alignment() & Qt::AlignLeft) r.setLeft(r.left() + indent);
    if (l->alignment() & Qt::AlignRight) r.setRight(r.right() - indent);
  }
  return r;
}

// The caption may run up to the frame's right edge, as far in as it starts at the left.
QRect GroupBoxCaptionRoom(QGroupBox* gb) {
  QStyleOptionGroupBox opt;
  opt.initFrom(gb);
  opt.text = gb->title();
  opt.textAlignment = gb->alignment();
  opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  opt.lineWidth = 1;
  const QRect label = gb->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, gb);
  return QRect(label.left(), label.top(), gb->width() - 2 * label.left(), label.height());
}

// The label that draws a MultiLine button's wrapped text, if `b` is one.
QLabel* WrappingLabel(QWidget* b) { return qobject_cast<QLabel*>(b->property("k29label").value<QObject*>()); }

}  // namespace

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

QRect ComboBoxRoom(QComboBox* c) {
  QStyleOptionComboBox opt;
  opt.initFrom(c);
  opt.editable = c->isEditable();
  opt.frame = c->hasFrame();
  opt.subControls = QStyle::SC_All;
  return c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
}

TextPlace FittingPlace(const GadgetRec& g, const QFont& font) {
  QWidget* w = g.widget;
  if (!w) return {};
  switch (g.kind) {
    case GadgetKind::Button: {
      if (QLabel* label = WrappingLabel(w)) return {label, label->rect(), label->text(), true};
      auto* b = qobject_cast<QPushButton*>(w);
      if (!b) return {};
      return {b, ButtonRoom(b, QStyle::SE_PushButtonContents), b->text()};
    }
    case GadgetKind::CheckBox:
    case GadgetKind::Option: {
      auto* b = qobject_cast<QAbstractButton*>(w);
      if (!b) return {};
      const auto element =
          g.kind == GadgetKind::CheckBox ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
      return {b, ButtonRoom(b, element), b->text()};
    }
    case GadgetKind::Text: {
      auto* l = qobject_cast<QLabel*>(w);
      if (!l) return {};
      return {l, LabelRoom(l, font), l->text(), l->wordWrap()};
    }
    case GadgetKind::Frame: {
      auto* gb = qobject_cast<QGroupBox*>(w);
      if (!gb) return {};
      return {gb, GroupBoxCaptionRoom(gb), gb->title()};
    }
    default:
      return {};
  }
}

namespace {

int WidestLine(const QFontMetrics& fm, const QStringList& lines) {
  int width = 0;
  for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
  return width;
}

QSize WrappedSize(const QFontMetrics& fm, const TextPlace& place) {
  return fm.boundingRect(QRect(0, 0, std::max(1, place.room.width()), 100000), Qt::TextWordWrap | Qt::AlignHCenter,
                         place.text)
      .size();
}

}  // namespace

QSize TextNeeds(const TextPlace& place, const QFont& font) {
  const QFontMetrics fm(font);
  if (place.wrap) return WrappedSize(fm, place);
  const QStringList lines = place.text.split('\n');
  const int height =
      lines.size() == 1 ? fm.tightBoundingRect(place.text).height() : fm.height() * static_cast<int>(lines.size());
  return {WidestLine(fm, lines), height};
}

namespace {

// What a text needs to fit in one font: its widest line and, where it wraps into a room's
// width, the height of its lines. Live texts are written on every tick, mostly values they
// showed before, so each text is measured once per font and wrapping width and looked up after
// that. Values keep coming, so the store is bounded: texts are kept in two generations of at
// most kMostFits each; when the newer is full the older is dropped, and a text found in the
// older moves to the newer, so the texts still in use stay. The few fonts (each size tried of
// each font named) are kept once, in a list the texts point into. Metrics follow the screen
// and the fonts installed, so a change of either empties the store.
struct FitKey {
  QString text;
  int font;        // in FitStore::fonts
  int wrapWidth;   // -1: the text does not wrap
  bool operator==(const FitKey&) const = default;
};

size_t qHash(const FitKey& k, size_t seed = 0) noexcept { return qHashMulti(seed, k.text, k.font, k.wrapWidth); }

constexpr qsizetype kMostFits = 8192;
constexpr size_t kMostFonts = 256;

struct FitStore {
  std::vector<QFont> fonts;
  QHash<FitKey, QSize> needs, older;
  qreal dpi = 0, pixelRatio = 0;   // of the screen the texts were measured for
  QPointer<QCoreApplication> watched;
  int64_t measured = 0;

  void Clear() {
    fonts.clear();
    needs.clear();
    older.clear();
  }

  int FontNumber(const QFont& font) {
    for (size_t i = 0; i < fonts.size(); ++i) {
      if (fonts[i] == font) return static_cast<int>(i);
    }
    if (fonts.size() >= kMostFonts) Clear();
    fonts.push_back(font);
    return static_cast<int>(fonts.size() - 1);
  }
};

FitStore& Fits() {
  static FitStore store;
  return store;
}

// The store, emptied when the screen's resolution or the installed fonts changed since it
// was filled.
FitStore& CurrentFits() {
  FitStore& f = Fits();
  if (f.watched != QCoreApplication::instance()) {
    f.Clear();
    f.watched = QCoreApplication::instance();
    if (auto* app = qobject_cast<QGuiApplication*>(f.watched.data()))
      QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [] { Fits().Clear(); });
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal dpi = screen ? screen->logicalDotsPerInchY() : 0;
  const qreal ratio = screen ? screen->devicePixelRatio() : 0;
  if (dpi != f.dpi || ratio != f.pixelRatio) {
    f.Clear();
    f.dpi = dpi;
    f.pixelRatio = ratio;
  }
  return f;
}

QSize FitNeeds(const TextPlace& place, const QFont& font) {
  FitStore& f = CurrentFits();
  FitKey key{place.text, f.FontNumber(font), place.wrap ? place.room.width() : -1};
  if (auto it = f.needs.constFind(key); it != f.needs.cend()) return *it;
  QSize needs;
  if (auto it = f.older.constFind(key); it != f.older.cend()) {
    needs = *it;
  } else {
    const QFontMetrics fm(font);
    needs = place.wrap ? WrappedSize(fm, place) : QSize(WidestLine(fm, place.text.split('\n')), 0);
    ++f.measured;
  }
  if (f.needs.size() >= kMostFits) f.older = std::exchange(f.needs, {});
  f.needs.insert(std::move(key), needs);
  return needs;
}

}  // namespace

bool TextFitsRoom(const TextPlace& place, const QFont& font) {
  const QSize needs = FitNeeds(place, font);
  // A line is drawn smaller only for its width; wrapped lines also for their number.
  return needs.width() <= place.room.width() && (!place.wrap || needs.height() <= place.room.height());
}

int64_t TextFitMeasurements() { return Fits().measured; }

void ForgetTextFits() { Fits().Clear(); }

namespace {

// Draws the text `placeIn(font)` places in `named` at its whole pixel size or, unless
// `keepsFont`, in the largest smaller whole pixel size of it, down to kSmallestPixels, at
// which it fits the room the place gives it in that size.
template <typename PlaceIn>
void DrawFitting(const QFont& named, bool keepsFont, PlaceIn placeIn) {
  QFont font = ScreenFont(named);
  TextPlace place = placeIn(font);
  if (!place.widget) return;
  if (!keepsFont && !place.text.isEmpty()) {
    while (font.pixelSize() > kSmallestPixels && !TextFitsRoom(place, font)) {
      font.setPixelSize(font.pixelSize() - 1);
      place = placeIn(font);
    }
  }
  if (place.widget->font() != font) place.widget->setFont(font);
}

}  // namespace

void FitGadgetText(GadgetRec& g) {
  DrawFitting(g.namedFont, g.keepsFont, [&g](const QFont& font) { return FittingPlace(g, font); });
}

QFont StatusFieldFont() { return ScreenFont(QApplication::font()); }

void FitStatusFieldText(QLabel* field, bool keepsFont) {
  DrawFitting(StatusFieldFont(), keepsFont,
              [field](const QFont& font) { return TextPlace{field, LabelRoom(field, font), field->text()}; });
}

}  // namespace plat::detail
