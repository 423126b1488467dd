// Control colours and fonts.
#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace plat {

using namespace detail;

namespace detail {

namespace {

// The font of gadgets without a font of their own: Arial at 10 pixels, the size their
// widths and heights were laid out for.
constexpr int kDefaultGadgetFontPixels = 10;

}  // namespace

void ApplyColour(int gadget) {
  GadgetRec* g = FindGadget(gadget);
  if (!g) return;
  auto it = S().colours.find(gadget);
  if (it == S().colours.end()) return;
  QWidget* w = g->widget;
  QPalette pal = w->palette();
  const QColor text = ToQColor(it->second.text);
  pal.setColor(QPalette::WindowText, text);
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::ButtonText, text);
  const int32_t back = it->second.back;
  if (back > 0) {
    pal.setColor(QPalette::Window, ToQColor(static_cast<uint32_t>(back)));
    pal.setColor(QPalette::Base, ToQColor(static_cast<uint32_t>(back)));
    w->setAutoFillBackground(true);
  } else if (back == 0) {
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    w->setAutoFillBackground(true);
  } else {
    w->setAutoFillBackground(false);
  }
  w->setPalette(pal);
}

QFont DefaultGadgetFont() {
  QFont f("Arial");
  f.setPixelSize(kDefaultGadgetFontPixels);
  return f;
}

QFont ScreenFont(const QFont& font) {
  if (font.pointSizeF() <= 0) return font;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  QFont f = font;
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSizeF() * dpi / 72.0))));
  return f;
}

}  // namespace detail

// ---- Control colours -------------------------------------------------------------

void SetControlColour(int gadget, uint32_t textColour, int32_t backColour) {
  // A gadget takes its colours when it is made and on every change, so setting the colours it
  // already has changes nothing and costs nothing (timers set their boxes' colours every tick).
  const ColourRec wanted{textColour, backColour};
  auto [it, added] = S().colours.try_emplace(gadget, wanted);
  if (!added && it->second == wanted && FindGadget(gadget)) return;
  it->second = wanted;
  ApplyColour(gadget);
}

uint32_t ButtonFaceColour() { return FromQColor(QApplication::palette().color(QPalette::Button)); }

// ---- Fonts ----------------------------------------------------------------------

bool LoadFont(int number, const std::string& name, int size, int style) {
  if (number <= 0 || size <= 0) return false;
  QFont f(QString::fromStdString(name));
  f.setPointSize(size);
  f.setBold(style & FontBold);
  f.setItalic(style & FontItalic);
  if (style & FontFixed) {
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
  }
  S().fonts[number] = f;
  return true;
}

bool IsFont(int number) { return S().fonts.count(number) != 0; }

}  // namespace plat
