// How the layer draws its gadget kinds: the toolkit's Fusion look with the least frame,
// padding and spacing that still looks like each kind, so that the room the program's
// gadget sizes were laid out for goes to their texts. A check box's text starts right
// after its indicator, a button's text may use the full width inside its border and
// an edit field keeps only its one-pixel frame. The tick of a check box and the dot of an
// option stand out from the box's fill whatever colours the window gives the gadget.
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

#include "platform/ui_internal.h"

namespace plat::detail {

namespace {

constexpr int kIndicatorSize = 13;    // check box and option indicators
constexpr int kLabelSpacing = 3;      // from an indicator to its text
constexpr int kEditFrame = 1;         // the frame of edit fields (and spins' fields)
constexpr int kButtonBorder = 1;      // a button's text stands anywhere inside it
// The toolkit draws a check box's tick and an option's dot in the Text colour darkened by
// this factor (in per cent), on the Base colour as the box's fill.
constexpr int kMarkDarkening = 120;

// Relative luminance of a colour, 0 (black) .. 1 (white): its sRGB channels made linear and
// weighed by how bright the eye sees each.
double RelativeLuminance(const QColor& c) {
  auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// How far two colours stand apart: (lighter + 0.05) / (darker + 0.05) of their relative
// luminances, from 1 (the same) to 21 (black and white).
double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The Text colour that makes a box's mark stand out from its fill: black on a light fill,
// white on a dark one, whichever mark as drawn (white comes out light grey) gives the higher
// contrast ratio. The windows colour their boxes from dark purple to yellow and give them
// white or black for their labels; a mark in the label's colour vanished on some of them.
QColor MarkColour(const QColor& fill) {
  const QColor dark(Qt::black);
  const QColor light(Qt::white);
  return ContrastRatio(fill, light.darker(kMarkDarkening)) > ContrastRatio(fill, dark) ? light : dark;
}

class GadgetStyle : public QProxyStyle {
 public:
  GadgetStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
      case PM_ExclusiveIndicatorWidth:
      case PM_ExclusiveIndicatorHeight:
        return kIndicatorSize;
      case PM_CheckBoxLabelSpacing:
      case PM_RadioButtonLabelSpacing:
        return kLabelSpacing;
      case PM_DefaultFrameWidth:
        if (qobject_cast<const QLineEdit*>(widget)) return kEditFrame;
        break;
      default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  // An enabled box's tick or dot in the colour MarkColour gives for its fill; a disabled one
  // keeps the toolkit's faded look.
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if ((element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton) && button &&
        (button->state & State_Enabled)) {
      QStyleOptionButton marked(*button);
      marked.palette.setColor(QPalette::Text, MarkColour(button->palette.color(QPalette::Base)));
      QProxyStyle::drawPrimitive(element, &marked, painter, widget);
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override {
    if (element == SE_PushButtonContents) {
      return option->rect.adjusted(kButtonBorder, kButtonBorder, -kButtonBorder, -kButtonBorder);
    }
    return QProxyStyle::subElementRect(element, option, widget);
  }
};

}  // namespace

QStyle* NewGadgetStyle() { return new GadgetStyle; }

}  // namespace plat::detail
