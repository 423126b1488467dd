// How the layer draws its gadget kinds: the toolkit's Fusion look with the least frame,
// padding and spacing that still looks like each kind, so that the room the program's
// gadget sizes were laid out for goes to their texts. A check box's text starts right
// after its indicator, a button's text may use the full width inside its border and
// an edit field keeps only its one-pixel frame.
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include "platform/ui_internal.h"

namespace plat::detail {

namespace {

constexpr int kIndicatorSize = 13;    // check box and option indicators
constexpr int kLabelSpacing = 3;      // from an indicator to its text
constexpr int kEditFrame = 1;         // the frame of edit fields (and spins' fields)
constexpr int kButtonBorder = 1;      // a button's text stands anywhere inside it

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
