// The TuningWindow's builder: the menu, the panel with its pages, the gadgets around it
// and the status bar, all as rows read by the common gadget-row engine. Regular series
// (rpm columns, axis labels, load-point buttons) are generated; every exception to a
// series is a row of its own.
#include "tuning/tuning_window.h"

#include <span>
#include <string>

#include "core/map_catalogue.h"
#include "core/status_bars.h"
#include "core/window_loop.h"
#include "platform/ui.h"
#include "tuning/tuning_services.h"

namespace k29 {

namespace {

using plat::GadgetKind;

// Indexed by tab number: OpenTuningWindow names tab i with entry i, so the order here must agree
// with the kTab constants used in MapPageRows and kCanvases.
constexpr const char* kTabTexts[kTuningTabCount] = {
    "Injection", "Ignition", "Bst-PWM", "Bst-TPS", "Lambda", "Idle/Wot", "WU",
    "Acc/Dec",   "Switch",   "Set 1",   "Set 2",   "Set 3",  "Set 4",    "M-MAP"};

// ---- Menu 1 -------------------------------------------------------------------------------
struct MenuRow {
  const char* title;   // a new menu title; nullptr: an item or separator of the last title
  int item;            // 0: separator
  const char* text;
};

// The order of the rows is the structure of the menu: an item lands under the last title above it.
// The item numbers are what a chosen command reports, so a row may be moved or reworded freely but
// not renumbered on its own.
constexpr MenuRow kMenu[] = {
    {"&File", 0, nullptr},
    {nullptr, 47, "Load MAP from ECU"},
    {nullptr, 48, "Save MAP to ECU"},
    {nullptr, 0, nullptr},
    {nullptr, 49, "Load MAP from File"},
    {nullptr, 50, "Save MAP to File"},
    {nullptr, 51, "Save as MAP to File"},
    {nullptr, 0, nullptr},
    {nullptr, 52, "Backup EEPROM"},
    {nullptr, 53, "Load Backup EEPROM"},
    {nullptr, 0, nullptr},
    {nullptr, 54, "Exit"},
    {"&Edit", 0, nullptr},
    {nullptr, 56, "Copies MAP A to B"},
    {nullptr, 57, "Copies MAP B to A"},
    {nullptr, 0, nullptr},
    {nullptr, 58, "Reset MAP A"},
    {nullptr, 59, "Reset MAP B"},
    {nullptr, 60, "Reset All Data"},
    {"&Tools", 0, nullptr},
    {nullptr, 62, "Simulates ECU"},
    {nullptr, 0, nullptr},
    {nullptr, 63, "Terminal"},
    {nullptr, 0, nullptr},
    {nullptr, 64, "ECU Error List"},
    {nullptr, 0, nullptr},
    {nullptr, 65, "Save USB MAP File"},
    {"&Show Values", 0, nullptr},
    {nullptr, 67, "ADC Values"},
    {nullptr, 0, nullptr},
    {nullptr, 68, "Statistic"},
    {"&ECU Status", 0, nullptr},
    {nullptr, 70, "Offline"},
    {nullptr, 71, "Online"},
    {"&Window Size", 0, nullptr},
    {nullptr, 73, "default"},
    {nullptr, 74, "extended"},
    {nullptr, 75, "extended-2"},
    {"Print MAP", 0, nullptr},
    {nullptr, 77, "Prints current MAP"},
    {nullptr, 78, "Prints all MAP"},
    {nullptr, 0, nullptr},
    {nullptr, 79, "Prints Status"},
    {nullptr, 0, nullptr},
    {nullptr, 80, "Saves current MAP Screen"},
    {nullptr, 81, "Saves all MAP Screen"},
    {"Car Setup", 0, nullptr},
    {nullptr, 83, "Car Data"},
    {"&Help", 0, nullptr},
    {nullptr, 85, "About"},
    {nullptr, 0, nullptr},
    {nullptr, 86, "Help"},
};

void BuildTuningMenu() {
  // The bar has to be created first, as the titles and items that follow are added without naming
  // a menu.
  plat::CreateMenuBar(kTuningMenu, TuningWindowNo);
  for (const MenuRow& m : kMenu) {
    // The title is tested before the number, because title rows carry item 0 too and would
    // otherwise become separators.
    if (m.title) plat::AddMenuTitle(m.title);
    else if (m.item == 0) plat::AddMenuSeparator();
    else plat::AddMenuItem(m.item, m.text);
  }
}

// ---- Canvases ---------------------------------------------------------------------------------
using enum CanvasLayout;

// Position, size, image number and records of the drawing areas, in one table for both the builder
// and FindTuningCanvas. Sizes follow from the cells: a full map is 12 columns of 35 = 420 wide and
// 18 rows of 20 plus a closing line = 361 high. Where a canvas lists several records, their order
// matches the view numbers set by the popup items: 0 the target map, 1 the measured map, 2 the
// start map for canvas 280. Reordering them would make an item show another map.
const TuningCanvasInfo kCanvases[] = {
    {91, kTabInjection, 5, 25, 420, 361, 4, Map, {&injectionMap, &injVeCorrMap}, {}},
    {104, kTabInjection, 460, 25, 35, 361, 5, VerticalCurve, {}, {&waterTempInjCorrCurve}},
    {105, kTabInjection, 525, 25, 35, 361, 6, VerticalCurve, {}, {&exhaustTempInjCorrCurve}},
    {159, kTabIgnition, 5, 25, 420, 361, 7, Map, {&ignitionMap}, {}},
    {172, kTabIgnition, 460, 25, 35, 361, 8, VerticalCurve, {}, {&waterTempIgnCorrCurve}},
    {173, kTabIgnition, 525, 25, 35, 361, 9, VerticalCurve, {}, {&boostIgnCorrCurve}},
    {236, kTabIgnition, 590, 25, 35, 361, 10, VerticalCurve, {}, {&airTempIgnCorrCurve}},
    {251, kTabBoostPwm, 5, 25, 420, 361, 11, Map, {&boostPwmMap}, {}},
    {309, kTabBoostTps, 230, 25, 140, 361, 13, Map, {&boostTpsMap}, {}},
    {488, kTabBoostTps, 410, 25, 35, 361, 18, VerticalCurve, {}, {&waterTempBoostCorrCurve}},
    {489, kTabBoostTps, 475, 25, 35, 361, 19, VerticalCurve, {}, {&airTempBoostCorrCurve}},
    {280, kTabLambda, 5, 25, 420, 361, 12, Map, {&lambdaTargetMap, &lambdaMeasMap, &injLambdaStartMap}, {}},
    {633, kTabLambda, 470, 185, 35, 201, 30, VerticalCurve, {},
     {&idleLambdaCurve, &idleLambdaMeasCurve, &idleLambdaStartCurve}},
    {522, kTabIdleWot, 20, 45, 35, 321, 20, VerticalCurve, {}, {&wotInjectionCurve}},
    {523, kTabIdleWot, 95, 45, 35, 321, 21, VerticalCurve, {}, {&wotIgnitionCurve}},
    {549, kTabIdleWot, 155, 45, 35, 201, 22, VerticalCurve, {}, {&idleInjectionCurve, &idleInjVeCorrCurve}},
    {550, kTabIdleWot, 230, 45, 35, 201, 23, VerticalCurve, {}, {&idleIgnitionCurve}},
    {1331, kTabIdleWot, 575, 45, 35, 321, 66, VerticalCurve, {}, {&injectionEndCurve}},
    {1124, kTabWarmup, 60, 45, 397, 21, 51, HorizontalCurve, {}, {&warmupCurve}},
    {1125, kTabWarmup, 60, 70, 397, 21, 52, HorizontalCurve, {}, {&postStartCurve}},
    {1152, kTabWarmup, 60, 240, 397, 21, 53, HorizontalCurve, {}, {&idleRpmCurve}},
    {1153, kTabWarmup, 60, 265, 397, 21, 54, HorizontalCurve, {}, {&idlePwmCurve}},
    {1027, kTabAccel, 260, 50, 397, 21, 42, HorizontalCurve, {}, {&coldAccCurve}},
    {1058, kTabAccel, 55, 50, 35, 101, 43, VerticalCurve, {}, {&accSpeedCurve}},
    {1059, kTabAccel, 95, 50, 35, 101, 44, VerticalCurve, {}, {&accMinCurve}},
    {1060, kTabAccel, 135, 50, 35, 101, 45, VerticalCurve, {}, {&accMaxCurve}},
    {1061, kTabAccel, 175, 50, 35, 101, 46, VerticalCurve, {}, {&accTimeCurve}},
};

// ---- Row helpers ------------------------------------------------------------------------------
// A font: Arial in points (0: the default GUI font) and weight.
struct Font {
  int size = 0;
  bool bold = false;
};
constexpr Font kDefault{};
constexpr Font kA8{8, false};
constexpr Font kA9{9, false};
constexpr Font kA9B{9, true};
constexpr Font kA10{10, false};
constexpr Font kA10B{10, true};
constexpr Font kA12{12, false};
constexpr Font kA12B{12, true};
constexpr Font kA14B{14, true};
constexpr Font kA16{16, false};

// Collects gadget rows for one page. The helpers append to the caller's vector in call order and
// create nothing themselves; the gadgets come into being later in CreateGadgetRows. The object
// holds a reference, so the vector must outlive it.
class Rows {
 public:
  explicit Rows(GadgetRows& out) : out_(out) {}

  // The other helpers end up here. `value` is a spare number whose meaning depends on the kind;
  // Image uses it for the image.
  void Add(GadgetKind kind, int n, int x, int y, int w, int h, std::string text, int flags, Font f,
           int32_t back = kNoBackColour, int value = 0) {
    out_.push_back(MakeGadgetRow(kind, n, x, y, w, h, std::move(text), flags, f.size, f.bold, back, value));
  }
  // Centred black-box defaults suit most calls: Arial 10 on orange. Titles pass AlignRight, live
  // values a bold font.
  void Label(int n, int x, int y, int w, int h, std::string text, Font f = kA10, int32_t back = kBackOrange,
             int align = plat::AlignCenter) {
    Add(GadgetKind::Text, n, x, y, w, h, std::move(text), align, f, back);
  }
  void Frame(int n, int x, int y, int w, int h, std::string caption, Font f = kDefault) {
    Add(GadgetKind::Frame, n, x, y, w, h, std::move(caption), 0, f);
  }
  void Button(int n, int x, int y, int w, int h, std::string text, Font f, int flags = 0) {
    Add(GadgetKind::Button, n, x, y, w, h, std::move(text), flags, f);
  }
  void Check(int n, int x, int y, int w, int h, std::string text, Font f) {
    Add(GadgetKind::CheckBox, n, x, y, w, h, std::move(text), 0, f);
  }
  // A value is typed into an emptied field: a click or Tab into it empties it.
  void Field(int n, int x, int y, int w, int h, Font f) {
    Add(GadgetKind::String, n, x, y, w, h, "", plat::EmptiedOnFocus, f);
  }
  void Image(int n, int x, int y, int w, int h, int image) {
    Add(GadgetKind::Image, n, x, y, w, h, "", 0, kDefault, kNoBackColour, image);
  }
  // The bars share one size, 200 by 35, so a call gives just place and image.
  void Bar(int n, int x, int y, int image) { Image(n, x, y, 200, 35, image); }

  // A live value box: a captioned frame and the centred orange text inside it.
  void ValueBox(int frame, int value, int fx, int fy, int fw, int fh, int vx, int vy, int vw, int vh,
                std::string caption, std::string text, Font frameFont, Font valueFont) {
    // The frame is added before the text so that the text is created later and lies on top of it.
    // The numbers are given as frame first, then value.
    Frame(frame, fx, fy, fw, fh, std::move(caption), frameFont);
    Label(value, vx, vy, vw, vh, std::move(text), valueFont);
  }
  // The "Input Field" frame and the string gadget typed into.
  void InputField(int frame, int field, int fx, int fy, int fw, int fh, int x, int y, int w, int h,
                  Font frameFont) {
    Frame(frame, fx, fy, fw, fh, "Input Field", frameFont);
    Field(field, x, y, w, h, kA12);
  }
  void Canvas(int gadget) {
    // `gadget` must have a row in kCanvases, since the result is used at once. Taking the place
    // from the table keeps the gadget and its drawing data the same size.
    const TuningCanvasInfo* c = FindTuningCanvas(gadget);
    Image(c->gadget, c->x, c->y, c->w, c->h, c->image);
  }

 private:
  GadgetRows& out_;
};

// ---- Generated series ----------------------------------------------------------------------------
constexpr const char* kRpmTexts[18] = {"250",  "500",  "750",  "1000", "1500", "2000",
                                       "2500", "3000", "3500", "4000", "4500", "5000",
                                       "5500", "6000", "6500", "7000", "7500", "8000"};

// Row of the i-th label of a column beside a canvas (i = 0 the lowest), y = 365 - 20 i.
// The lowest label reaches down to the canvas's bottom edge.
int ColumnLabelY(int i) { return 365 - 20 * i; }
// The extra pixel follows the canvas's closing line: the lowest label starts at 365 and ends at
// 386, which is also 25 + 361, the bottom of a full canvas. The top label, i = 17, starts at 25
// like the canvas.
int ColumnLabelH(int i) { return i == 0 ? 21 : 20; }

// The 12 LoadPointButtons of a full map: x = 5 + 35 i, texts 12% .. 100% in steps of 8.
void LoadPointButtons(Rows& r, int first, int special = 0, Font specialFont = kDefault) {
  for (int i = 0; i < 12; ++i) {
    // Numbers run on from `first`: the injection page passes 92 and gets 92 to 103.
    const int n = first + i;
    // The default `special` of 0 matches no button, as the series start well above it. The last
    // button sits at 390 and ends at 425, the right edge of the map.
    r.Button(n, 5 + 35 * i, 387, 35, 20, std::to_string(12 + 8 * i) + "%", n == special ? specialFont : kA10B);
  }
}

void RpmColumn(Rows& r, const int (&numbers)[18], int x, int w) {
  // The numbers come as an array because not each column is numbered in sequence. Entry 0 is the
  // lowest label, "250", and entry 17 the highest, "8000".
  for (int i = 0; i < 18; ++i) r.Label(numbers[i], x, ColumnLabelY(i), w, ColumnLabelH(i), kRpmTexts[i]);
}

// The four full-map pages: canvas, LoadPointButtons, rpm column, "RPM"/"Load", title,
// red live box and input range.
struct MapBlock {
  int canvas;
  int firstLoadButton;
  // A reference to exactly 18 numbers, so an array of another length does not compile.
  const int (&rpm)[18];
  // Width of the column and of both headers. With 35 the column ends at 460, where the first
  // correction curve begins; the Boost PWM page has no curve there and uses 40.
  int rpmWidth;
  int rpmHeader, loadHeader;
  int title;
  const char* titleText;
  // A field of its own because the injection title starts at 6 and the others at 5.
  int titleX;
  int liveBox;
  const char* liveText;
  int range;
  const char* rangeText;
};

// Lays the block around a canvas at 5, 25. The line above the map is shared by three labels: the
// title from about 5 to 180, the red live box from 180 to 215 and the input range from 215 to 425,
// the map's right edge. `specialButton` picks one load button that gets another font.
void CommonMapBlock(Rows& r, const MapBlock& b, int specialButton = 0, Font specialFont = kDefault) {
  r.Canvas(b.canvas);
  LoadPointButtons(r, b.firstLoadButton, specialButton, specialFont);
  RpmColumn(r, b.rpm, 425, b.rpmWidth);
  r.Label(b.rpmHeader, 425, 5, b.rpmWidth, 20, "RPM");
  r.Label(b.loadHeader, 425, 387, b.rpmWidth, 20, "Load");
  r.Label(b.title, b.titleX, 5, 175, 20, b.titleText, kA10, kBackOrange, plat::AlignRight);
  r.Label(b.liveBox, 180, 5, 35, 20, b.liveText, kA10B, kBackRed);
  r.Label(b.range, 215, 5, 210, 20, b.rangeText);
}

// Axis-label series of the vertical correction curves: first value, step, and how many
// labels from the top are orange and red (two each).
struct AxisSeries {
  // Value of the lowest label; the labels above it add `step` one by one.
  int first;
  int step;
};
constexpr AxisSeries kWaterAxis{-24, 8};       // -24 .. 112
constexpr AxisSeries kExhaustAxis{150, 50};    // 150 .. 1000
constexpr AxisSeries kBoostAxis{100, 10};      // 100 .. 270
constexpr AxisSeries kAirAxis{-15, 5};         // -15 .. 70

// Colour of the i-th of 18 temperature or boost labels (0 the lowest): the top two red,
// the two below them orange, the rest green.
int32_t AxisLabelColour(int i) {
  // On the water axis labels 16 and 17 are 104 and 112, shown red, and labels 14 and 15 are 88 and
  // 96, shown orange.
  if (i >= 16) return kBackRed;
  if (i >= 14) return kBackOrange;
  return kBackGreen;
}

// With the exhaust axis, label 3 reads 150 + 50 * 3 = "300".
std::string AxisLabelText(int first, int step, int i) { return std::to_string(first + step * i); }

// A vertical correction curve: canvas, 18 labels right of it, header, unit and live box.
struct CurveColumn {
  int canvas;
  const int (&labels)[18];
  // Right edge of the canvas, so labels and canvas touch: 460 + 35 = 495 for the first curve.
  int labelX;
  AxisSeries axis;
  int header;
  const char* headerText;
  int headerX;
  int unit;
  const char* unitText;
  int liveBox;
  const char* liveText;
  // Usually the x of the canvas, but kept apart because some boxes are shifted: the first ignition
  // box sits at 462 beside a canvas at 460.
  int liveX;
};

// A canvas of 35 and labels of 30 make a column of 65, the width of the header, so neighbouring
// curves follow every 65 pixels: 460, 525, 590. The labels use the same rows as the rpm column of
// the map, which keeps the lines level across the page.
void CorrectionCurve(Rows& r, const CurveColumn& c) {
  r.Canvas(c.canvas);
  for (int i = 0; i < 18; ++i) {
    // For the water axis this runs from "-24" at y 365 to "112" at y 25.
    r.Label(c.labels[i], c.labelX, ColumnLabelY(i), 30, ColumnLabelH(i), AxisLabelText(c.axis.first, c.axis.step, i),
            kA10, AxisLabelColour(i));
  }
  r.Label(c.header, c.headerX, 5, 65, 20, c.headerText);
  r.Label(c.unit, c.labelX, 387, 30, 20, c.unitText);
  r.Label(c.liveBox, c.liveX, 387, 35, 20, c.liveText, kA10B, kBackWhite);
}

// Temperature labels over a horizontal curve: "-20" .. "90" in 12 cells of 33 from x0;
// `wide` are the two numbers that are 34 wide.
void TemperatureRow(Rows& r, int first, int x0, int y, int wideA, int wideB) {
  for (int i = 0; i < 12; ++i) {
    const int n = first + i;
    // 12 cells of 33 give 396 while the canvas is 397 wide; the 34 of the last label closes that
    // gap. From x0 = 60 it starts at 423 and ends at 457, like the canvas. Texts run from -20 + 10
    // * 0 to -20 + 10 * 11 = 90.
    r.Label(n, x0 + 33 * i, y, n == wideA || n == wideB ? 34 : 33, 20, std::to_string(-20 + 10 * i));
  }
}

constexpr int kWaterInjLabels[18] = {125, 126, 127, 128, 129, 130, 131, 132, 133,
                                     134, 135, 136, 137, 138, 139, 140, 141, 142};
constexpr int kWaterIgnLabels[18] = {193, 194, 195, 196, 197, 198, 199, 200, 201,
                                     202, 203, 204, 205, 206, 207, 208, 209, 210};
// Not a plain series: 227 is missing between 226 and 228, so the numbers are listed.
constexpr int kBoostIgnLabels[18] = {212, 213, 214, 215, 216, 217, 218, 219, 220,
                                     221, 222, 223, 224, 225, 226, 228, 229, 230};
// Jumps from 245 to 247, from 249 to 373, then to 375 and 428. Computing first + i would hit
// numbers that are not part of this column.
constexpr int kAirIgnLabels[18] = {237, 238, 239, 240, 241, 242, 243, 244, 245,
                                   247, 248, 249, 373, 375, 428, 429, 430, 431};
constexpr int kWaterBoostLabels[18] = {333, 334, 335, 336, 337, 338, 339, 340, 341,
                                       342, 343, 344, 345, 346, 347, 348, 349, 350};
constexpr int kAirBoostLabels[18] = {352, 353, 354, 355, 356, 357, 358, 359, 360,
                                     361, 362, 363, 364, 365, 366, 367, 368, 369};

// A row of live value boxes under a map: frame at (x, 410, w x 40), value at
// (x + 5, 425, (w - 10) x 20).
struct UnderBox {
  // `frame` and `value` are both spelled out since neither can be derived from the other: the
  // lambda page pairs frame 571 with value 520.
  int frame, value, x, w;
  const char* caption;
  const char* text;
  Font frameFont = kA9;
};

void UnderMapBoxes(Rows& r, std::span<const UnderBox> boxes) {
  for (const UnderBox& b : boxes) {
    // A box with x 10 and w 75 gives a frame from 10 to 85 and a value from 15 to 80, five pixels
    // in on both sides.
    r.ValueBox(b.frame, b.value, b.x, 410, b.w, 40, b.x + 5, 425, b.w - 10, 20, b.caption, b.text, b.frameFont,
               kA12B);
  }
}

// The common row of a map page: a caption-less frame at 10, 450 with the two step buttons.
void StepButtons(Rows& r, int frame, int plus, int minus, const char* plusText, const char* minusText) {
  // The frame has no caption, just a border; it goes in before the two buttons lying inside it.
  r.Frame(frame, 10, 450, 140, 40, "");
  r.Button(plus, 15, 460, 60, 25, plusText, kA12);
  r.Button(minus, 85, 460, 60, 25, minusText, kA12);
}

// ---- Pages ----------------------------------------------------------------------------------------

void InjectionPage(Rows& r) {
  // The arguments follow the fields of MapBlock: 91 is the canvas, 92 the first load button, then
  // the rpm labels and their width, header 124, footer 386, title 396 at x 6, live box 397 and
  // range 398.
  CommonMapBlock(r, {91, 92, kRpmLabelsInjection, 35, 124, 386, 396, "Injection VE MAP ", 6, 397, "", 398,
                     "Input Range 15-200"});
  // Two curves side by side: the first takes 460 to 525, the second 525 to 590. The column of
  // boxes added further down starts at 595.
  CorrectionCurve(r, {104, kWaterInjLabels, 495, kWaterAxis, 143, "Water-T", 460, 387, "Deg", 394, "100", 460});
  CorrectionCurve(r, {105, kExhaustLabels, 560, kExhaustAxis, 385, "Exhaust-T", 525, 395, "Deg", 393, "850", 525});
  const UnderBox kUnder[] = {{404, 403, 10, 75, "Inj Time", "14.5"}, {406, 405, 90, 75, "Inj Duty", "100 %"},
                             {411, 410, 170, 75, "Lambda", "14.7"},   {413, 412, 250, 75, "Ign Time", "-50"},
                             {415, 414, 330, 75, "Knock", "2500"},    {417, 416, 410, 75, "TPS", "100 %"}};
  UnderMapBoxes(r, kUnder);
  // Injection corrections in the right column.
  struct Box {
    // Here `x` is the vertical position: the loop passes it as the top of the frame, with the
    // value 20 below it. The horizontal position is fixed at 595.
    int frame, value, x;
    const char* caption;
    const char* text;
  };
  constexpr Box kRight[] = {{419, 418, 5, "Inj Acc", "100 %"},    {421, 420, 50, "Inj WU", "100 %"},
                            {423, 422, 95, "Inj Water", "100 %"}, {425, 424, 140, "Inj Exh", "100 %"},
                            {427, 426, 185, "Inj PS", "100 %"},   {446, 445, 230, "Inj Ovr.", "10 %"},
                            {450, 449, 275, "Inj Lam", "100 %"},  {580, 451, 320, "Inj calc", "10.55"},
                            {1318, 1317, 365, "Lambda", "1.0"}};
  // The boxes are 45 high and 45 apart, so nine of them fill the column from 5 to 410, just above
  // the button placed at 415.
  for (const Box& b : kRight) r.ValueBox(b.frame, b.value, 595, b.x, 65, 45, 600, b.x + 20, 55, 20, b.caption, b.text, kA9, kA12B);
  r.Check(399, 375, 460, 100, 25, "Following Cursor", kA8);
  r.Check(400, 485, 460, 80, 25, "store Values", kDefault);
  r.Button(401, 570, 460, 80, 25, "clear Values", kA10);
  // This frame spans 275 to 655 and encloses the two check boxes, "clear Values" and "Exit". It is
  // added after the first three of them, so the order differs from the other groups.
  r.Frame(402, 275, 450, 380, 40, "");
  StepButtons(r, 592, 1210, 1211, "Inj +", "Inj -");
  r.Frame(1221, 160, 450, 105, 40, "");
  r.Label(1220, 165, 460, 95, 25, "MAP Crank", kA12B);
  r.InputField(1222, 1223, 505, 410, 75, 40, 510, 425, 65, 20, kA9);
  // The caption does not fit on one line of a button 65 wide, hence the flag that lets it wrap.
  r.Button(1224, 595, 415, 65, 35, "Rec/Play Data", kA10, plat::MultiLine);
  r.Button(1225, 280, 460, 80, 25, "Exit", kA10);
}

void IgnitionPage(Rows& r) {
  // Same layout as the injection page, with three curves instead of two. The last one ends at 655,
  // so no column of boxes fits beside it and the values go into the row under the map.
  CommonMapBlock(r, {159, 160, kRpmLabelsIgnition, 35, 192, 232, 436, "Ignition MAP ", 5, 1231, "", 437,
                     "Input Range 0 - 40 deg"});
  CorrectionCurve(r, {172, kWaterIgnLabels, 495, kWaterAxis, 211, "Water-T", 460, 233, "Deg", 235, "100", 462});
  CorrectionCurve(r, {173, kBoostIgnLabels, 560, kBoostAxis, 231, "Boost", 525, 433, "Kpa", 234, "225", 525});
  CorrectionCurve(r, {236, kAirIgnLabels, 625, kAirAxis, 432, "Air-Temp", 590, 435, "Deg", 434, "45", 590});
  // Two labels lying exactly on 212 and 213, with the same texts, colours and fonts.
  r.Label(1234, 560, ColumnLabelY(0), 30, ColumnLabelH(0), "100", kA10, AxisLabelColour(0));
  // Position and colour are computed by the same functions as for the labels underneath, so the
  // pairs stay aligned if the column formula changes.
  r.Label(1235, 560, ColumnLabelY(1), 30, ColumnLabelH(1), "110", kA10, AxisLabelColour(1));
  // Eight boxes, 80 apart; the last runs from 570 to 645.
  const UnderBox kUnder[] = {
      {439, 438, 10, 75, "Ign Time ", "-50"},         {443, 442, 90, 75, "Ign rev", "-10"},
      {447, 444, 170, 75, "Ign Water", "-10"},        {452, 448, 250, 75, "Ign Boost", "-10", kA10},
      {454, 453, 330, 75, "Ign Air", "-10", kA10},    {456, 455, 410, 75, "Ign Dec", "-10", kA10},
      {1233, 1232, 490, 75, "Ign Launch", "-10", kA10}, {441, 440, 570, 75, "Ign Spin", "-10", kA10}};
  UnderMapBoxes(r, kUnder);
  StepButtons(r, 457, 458, 505, "Ign +", "Ign -");
  r.Frame(647, 155, 450, 105, 40, "");
  r.Label(646, 160, 460, 95, 25, "MAP Crank", kA12B);
  r.Frame(1228, 280, 450, 185, 40, "");
  r.Check(1229, 285, 460, 100, 25, "Knock Marker", kA10);
  r.Button(1230, 390, 460, 70, 25, "Reset", kA10);
  r.InputField(1212, 1213, 490, 450, 75, 40, 495, 465, 65, 20, kA9);
  r.ValueBox(1227, 1226, 570, 450, 75, 40, 575, 465, 65, 20, "Knock Cnt", "0", kA9, kA12B);
}

void BoostPwmPage(Rows& r) {
  // The extra arguments single out button 259, the eighth of the row (252 + 7, "68%"), which gets
  // the smaller bold font.
  CommonMapBlock(r, {251, 252, kRpmLabelsBoostPwm, 40, 459, 460, 461, "Boost PWM MAP ", 5, 612, "", 462,
                     "Input Range 0-255"},
                 259, kA9B);
  const UnderBox kUnder[] = {{464, 463, 10, 70, "PWM out", "255"},    {466, 465, 85, 70, "PWM MAP", "255"},
                            {468, 467, 160, 70, "Boost", "220"},     {470, 469, 235, 75, "Target Bst", "220"},
                            {472, 471, 315, 75, "max. Boost", "230"}, {474, 473, 395, 70, "TPS", "100 %"}};
  UnderMapBoxes(r, kUnder);
  StepButtons(r, 475, 476, 477, "PWM +", "PWM -");
  r.InputField(478, 479, 385, 450, 80, 40, 395, 465, 60, 20, kA10);
  r.Frame(480, 175, 450, 185, 40, "");
  r.Check(481, 180, 460, 100, 25, "Boost Marker", kA10);
  r.Button(482, 285, 460, 70, 25, "Reset", kA10);
}

void BoostTpsPage(Rows& r) {
  // This map has 4 columns, not 12, so CommonMapBlock does not fit and its parts are laid out by
  // hand: 4 * 35 = 140 wide, from 230 to 370.
  r.Canvas(309);
  constexpr const char* kTps[4] = {"60%", "70%", "80%", "90%"};
  // The captions are throttle steps and not the 12% series, so they are listed. The buttons start
  // at the canvas's left edge, and the last one ends at 370 with it.
  for (int i = 0; i < 4; ++i) r.Button(kLoadButtonsBoostTps + i, 230 + 35 * i, 387, 35, 20, kTps[i], kA10B);
  // The rows are the same as on the full maps, so the common rpm column is used, moved to the
  // right edge of the narrow map.
  RpmColumn(r, kRpmLabelsBoostTps, 370, 40);
  r.Label(332, 370, 5, 40, 20, "RPM");
  r.Label(371, 370, 387, 40, 20, "TPS");
  r.Label(490, 230, 5, 140, 20, "Boost Target MAP");
  // The first curve starts at 410, where the 40 wide rpm column ends. Its live box is set to 412,
  // two pixels in.
  CorrectionCurve(r, {488, kWaterBoostLabels, 445, kWaterAxis, 351, "Water-T", 410, 378, "Deg", 486, "100", 412});
  CorrectionCurve(r, {489, kAirBoostLabels, 510, kAirAxis, 370, "Air-Temp", 475, 487, "Deg", 485, "55", 475});
  const UnderBox kUnder[] = {{492, 491, 10, 60, "Boost", "225"},      {494, 493, 75, 75, "Boost MAP", "255"},
                            {496, 495, 155, 75, "Boost Wat", "-30"}, {498, 497, 235, 70, "Boost Air", "-20"},
                            {500, 499, 310, 65, "PWM out", "255"},   {504, 503, 380, 75, "PWM MAP", "255"},
                            {502, 501, 460, 65, "TPS", "100 %"},     {1382, 1381, 530, 65, "Err Flag", "0"}};
  UnderMapBoxes(r, kUnder);
  StepButtons(r, 578, 579, 1200, "Boost +", "Boost -");
  r.Frame(1241, 170, 450, 185, 40, "");
  r.Check(1242, 175, 460, 100, 25, "Boost Marker", kA10);
  r.Button(1243, 280, 460, 70, 25, "Reset", kA10);
  r.InputField(1201, 1240, 380, 450, 75, 40, 385, 465, 65, 20, kA9);
  // The free space left of the narrow map, up to 230, holds the two bars; they reach from 15 to
  // 215.
  r.Bar(1244, 15, 260, 59);
  r.Bar(1245, 15, 310, 60);
}

void LambdaPage(Rows& r) {
  CommonMapBlock(r, {280, 281, kRpmLabelsLambda, 35, 507, 508, 509, "Lambda Target MAP ", 5, 583, "A", 510,
                     "Input Range 100-200"});
  // Three boxes in place of the usual row: the gap from 165 to 300 takes the input field and the
  // space right of 370 the two bars with their values.
  const UnderBox kUnder[] = {{571, 520, 10, 75, "Inj Time", "14.5"},
                             {573, 572, 90, 75, "Inj Duty", "100 %"},
                             {575, 574, 300, 70, "Lambda", "14.7"}};
  UnderMapBoxes(r, kUnder);
  // Placed right below the "Lambda" box at 300, 410, so measured value and target can be compared.
  r.ValueBox(577, 576, 300, 450, 70, 40, 305, 465, 60, 20, "Target", "14.7", kA9, kA12B);
  r.ValueBox(585, 584, 589, 410, 70, 40, 595, 425, 60, 20, "Inj Lam", "", kA9, kA12B);
  r.ValueBox(588, 587, 589, 450, 70, 40, 595, 465, 60, 20, "Inj Lam", "", kA9, kA12B);
  r.Bar(581, 380, 415, 24);
  r.Bar(582, 380, 455, 25);
  StepButtons(r, 515, 516, 517, "AF +", "AF -");
  r.InputField(518, 519, 175, 410, 85, 40, 185, 425, 65, 20, kA9);
  r.Frame(1238, 165, 450, 105, 40, "");
  r.Label(1217, 170, 460, 95, 25, "MAP Crank", kA12B);
  // The small idle curve sits inside this frame, which spans 465 to 545 and 140 to 405.
  r.Frame(1216, 465, 140, 80, 265, "Lam Idle", kA9B);
  r.Canvas(633);
  // The canvas has 10 rows, 201 high from y 185, so it ends at 386 like the full map and the
  // common row formula fits: label 0 is "350" at 365, label 9 is "1700" at 185.
  for (int i = 0; i < 10; ++i) r.Label(634 + i, 505, ColumnLabelY(i), 35, 20, std::to_string(350 + 150 * i));
  r.Label(644, 505, 165, 35, 20, "RPM");
  r.Label(645, 470, 165, 35, 20, "Lam");
  r.Button(1239, 555, 380, 100, 20, "Reset VE corr MAP", kDefault);
}

// Rpm labels of a vertical curve: `count` labels from `first`, the lowest at y0, 20 apart.
void RpmLabels(Rows& r, int first, int count, int x, int y0, int w, int from, int step) {
  // Serves curves whose lowest row is not at 365. With y0 = 345 and 16 labels the top one lands at
  // 345 - 300 = 45, the top of canvases 522 and 523.
  for (int i = 0; i < count; ++i) r.Label(first + i, x, y0 - 20 * i, w, 20, std::to_string(from + step * i));
}

void IdleWotPage(Rows& r) {
  r.Frame(521, 15, 5, 120, 475, "WOT MAP", kA10B);
  r.Canvas(522);
  r.Canvas(523);
  // 16 labels from "500" to "8000". They stand between the two canvases, from 55 to 95, and so
  // serve both curves.
  RpmLabels(r, 524, 16, 55, 345, 40, 500, 500);
  r.Label(540, 55, 25, 40, 20, "RPM");
  r.Label(541, 20, 25, 35, 20, "Inj");
  r.Label(542, 95, 25, 35, 20, "Ign");
  r.Frame(548, 150, 5, 120, 280, "Idle MAP", kA10B);
  r.Canvas(549);
  r.Canvas(550);
  // 10 labels from "350" to "1700", again between the two canvases, here from 190 to 230.
  RpmLabels(r, 551, 10, 190, 225, 40, 350, 150);
  r.Label(561, 190, 25, 40, 20, "RPM");
  r.Label(562, 155, 25, 35, 20, "Inj");
  r.Label(563, 230, 25, 35, 20, "Ign");
  r.InputField(586, 593, 165, 385, 90, 50, 175, 405, 70, 25, kA10);
  r.Frame(594, 280, 340, 120, 40, "");
  r.Button(595, 285, 350, 50, 25, "+", kA12);
  r.Button(596, 345, 350, 50, 25, "-", kA12);
  r.Frame(607, 150, 440, 120, 40, "");
  r.Label(608, 160, 450, 100, 25, "MAP Crank", kA12B);
  r.Bar(1188, 280, 395, 55);
  r.Bar(1189, 280, 445, 56);
  r.ValueBox(1191, 1190, 489, 385, 70, 50, 495, 405, 60, 25, "Inj Lam", "", kA10, kA16);
  r.ValueBox(1193, 1192, 489, 435, 70, 50, 495, 455, 60, 25, "Inj Lam", "", kA10, kA16);
  r.Frame(1277, 285, 5, 100, 280, "UEGO Data", kA10B);
  constexpr const char* kProbe[4] = {"ip / mA", "ri / Ohm", "ih / A", "PWM"};
  // Values have even numbers from 1278, and the frame of a box is one higher. The boxes are 55
  // apart: tops at 35, 90, 145 and 200.
  for (int k = 0; k < 4; ++k) {
    r.ValueBox(1279 + 2 * k, 1278 + 2 * k, 299, 35 + 55 * k, 70, 50, 305, 55 + 55 * k, 60, 25, kProbe[k], "", kA10,
               kA16);
  }
  r.Frame(1330, 565, 5, 95, 370, "inj end deg", kA10B);
  r.Canvas(1331);
  // The same 16 rpm rows as for the WOT curves, but to the right of a single canvas.
  RpmLabels(r, 1332, 16, 610, 345, 40, 500, 500);
  r.Label(1348, 610, 25, 40, 20, "RPM");
  r.Label(1349, 575, 25, 35, 20, "deg.");
  // "Calc Data": created, then hidden with the window's hidden gadgets.
  r.Frame(1356, 395, 5, 100, 280, "Calc Data", kA10B);
  constexpr const char* kCalc[4] = {"inj calc", "req fuel", "air dens.", "inj Map"};
  for (int k = 0; k < 4; ++k) {
    r.ValueBox(1358 + 2 * k, 1357 + 2 * k, 409, 35 + 55 * k, 70, 50, 415, 55 + 55 * k, 60, 25, kCalc[k], "", kA10,
               kA16);
  }
  // Spans 400 to 550 and so covers most of the "Calc Data" group at 395 to 495; the two groups
  // would overlap if both were visible.
  r.Frame(1406, 400, 5, 150, 280, "Zylinder on/off", kA10B);
  // Five state labels, created empty, with the odd numbers 1413 to 1421. Their captions take the
  // even numbers between, from 1412, so a caption is one below its state.
  for (int k = 0; k < 5; ++k) r.Label(1413 + 2 * k, 405, 55 + 50 * k, 60, 20, "", kA12B);
  for (int k = 0; k < 5; ++k) {
    // The texts count cylinders from 1 while k starts at 0: k = 0 gives " acc Zyl1".
    r.Label(1412 + 2 * k, 470, 55 + 50 * k, 60, 20, " acc Zyl" + std::to_string(k + 1), kA10, kBackOrange,
            plat::AlignLeft);
  }
}

void WarmupPage(Rows& r) {
  r.Frame(1123, 15, 5, 610, 180, "Warmup / PS Enrichment", kA10B);
  r.Canvas(1124);
  r.Canvas(1125);
  // Gives labels 1126 to 1137; numbers 1135 and 1137 are the tenth and the last cell. One row of
  // temperatures serves both curves below it.
  TemperatureRow(r, 1126, 60, 25, 1135, 1137);
  r.Label(1138, 20, 25, 40, 20, "deg");
  // 21 high like the canvas it names, so the label closes flush with the single row of cells.
  r.Label(1139, 20, 45, 40, 21, "WU");
  r.Label(1140, 20, 70, 40, 21, "PS");
  r.ValueBox(1150, 1149, 60, 100, 85, 50, 70, 120, 65, 25, "WU enrich.", "200 %", kA10, kA16);
  r.ValueBox(1144, 1143, 150, 100, 85, 50, 160, 120, 65, 25, "WU eff.", "200 %", kA10, kA16);
  r.ValueBox(1146, 1145, 260, 100, 85, 50, 270, 120, 65, 25, "PS enrich.", "200 %", kA10, kA16);
  r.ValueBox(1148, 1147, 370, 100, 85, 50, 380, 120, 65, 25, "Water", "100", kA10, kA16);
  r.Frame(1151, 15, 195, 610, 185, "Idle RPM", kA10B);
  r.Canvas(1152);
  r.Canvas(1153);
  // Same series for the idle curves, numbered 1154 to 1165, with the same two cells widened.
  TemperatureRow(r, 1154, 60, 220, 1163, 1165);
  r.Label(1166, 20, 220, 40, 20, "deg");
  r.Label(1167, 20, 240, 40, 21, "rpm");
  r.Label(1168, 20, 265, 40, 21, "PWM");
  r.ValueBox(1174, 1173, 555, 320, 60, 50, 560, 340, 50, 25, "RPM", "1200", kA10, kA16);
  r.ValueBox(1176, 1175, 555, 265, 60, 50, 560, 285, 50, 25, "PWM", "100", kA10, kA16);
  r.ValueBox(1329, 1328, 555, 210, 60, 50, 560, 230, 50, 25, "Klima", "off", kA10, kA16);
  r.InputField(1177, 1178, 15, 385, 90, 50, 25, 405, 70, 25, kA10);
  r.Frame(1179, 15, 440, 120, 40, "");
  r.Button(1180, 20, 450, 50, 25, "+", kA12);
  r.Button(1181, 80, 450, 50, 25, "-", kA12);
  r.Bar(1194, 185, 395, 57);
  r.Bar(1195, 185, 445, 58);
  r.ValueBox(1197, 1196, 394, 385, 70, 50, 400, 405, 60, 25, "Inj Lam", "", kA10, kA16);
  r.ValueBox(1199, 1198, 394, 435, 70, 50, 400, 455, 60, 25, "Inj Lam", "", kA10, kA16);
}

void AccelPage(Rows& r) {
  r.Frame(1026, 220, 5, 440, 130, "Cold Acc Enrichment", kA10B);
  r.Canvas(1027);
  // Starts at 260, the left edge of canvas 1027, and covers numbers 1028 to 1039.
  TemperatureRow(r, 1028, 260, 30, 1037, 1039);
  r.Label(1040, 225, 30, 35, 20, "deg");
  r.Label(1041, 225, 50, 35, 21, "%", kA12);
  // Here the frame has the lower number of the two, the reverse of the boxes on the warm-up page;
  // swapping them would send live values to the frame.
  r.ValueBox(1043, 1044, 415, 80, 85, 50, 425, 100, 65, 25, "Cold Acc", "100 %", kA10, kA16);
  r.ValueBox(1045, 1046, 505, 80, 85, 50, 515, 100, 65, 25, "Water", "100", kA10, kA16);
  r.Frame(1047, 5, 5, 210, 425, "TPS-Speed Acc MAP", kA10B);
  r.Label(1052, 10, 30, 40, 20, "RPM");
  r.Label(1051, 55, 30, 35, 20, "Speed");
  r.Label(1050, 95, 30, 35, 20, "min.");
  r.Label(1048, 135, 30, 35, 20, "max.");
  r.Label(1049, 175, 30, 35, 20, "Time");
  constexpr const char* kRows[5] = {"5000+", "5000", "3500", "2500", "1500"};
  // Counts from the top, unlike the other rpm columns: i = 0 is "5000+" at y 50 and i = 4 is
  // "1500" at y 130. The steps are uneven, so the texts are listed.
  for (int i = 0; i < 5; ++i) r.Label(1053 + i, 10, 50 + 20 * i, 40, 20, kRows[i]);
  // Four canvases of 35 at steps of 40, each 5 * 20 + 1 = 101 high to match the five labels. The
  // units at y 151 follow right below them.
  r.Canvas(1058);
  r.Canvas(1059);
  r.Canvas(1060);
  r.Canvas(1061);
  r.Label(1089, 55, 151, 35, 20, "V/s");
  r.Label(1088, 95, 151, 35, 20, "ms");
  r.Label(1086, 135, 151, 35, 20, "ms");
  r.Label(1087, 175, 151, 35, 20, "rpm");
  r.Bar(1065, 10, 180, 50);
  r.Bar(1063, 10, 220, 48);
  r.Bar(1064, 10, 260, 49);
  r.Bar(1062, 10, 300, 47);
  r.InputField(1081, 1082, 160, 435, 85, 50, 170, 455, 65, 25, kA10);
  r.Frame(1083, 5, 445, 140, 40, "");
  r.Button(1084, 10, 455, 60, 25, "+", kA12);
  r.Button(1085, 80, 455, 60, 25, "-", kA12);
}

void OutsideRows(Rows& r) {
  // The steps are 106, 106 and 107, so the positions are listed and not computed.
  constexpr int kSlotY[4] = {10, 116, 222, 329};
  // These places are measured in the window, not in a page: the panel takes 130 to 800, the first
  // four gauges stand left of it and the other four right of it at 805. The image numbers run from
  // 14 here and from 26 on the right.
  for (int i = 0; i < 4; ++i) r.Image(kGaugeSlotGadgets[i], 5, kSlotY[i], 120, 103, 14 + i);
  r.Frame(407, 5, 445, 120, 85, "Warning", kA12);
  r.Label(408, 15, 470, 100, 25, "Water !", kA14B, kBackRed);
  r.Label(409, 15, 495, 100, 25, "RPM !", kA14B, kBackRed);
  for (int i = 0; i < 4; ++i) r.Image(kGaugeSlotGadgets[4 + i], 805, kSlotY[i], 120, 103, 26 + i);
  r.Frame(622, 805, 435, 120, 95, "Gear - km/h", kA12);
  r.Label(623, 815, 455, 50, 25, "", kA14B);
  r.Label(624, 815, 480, 50, 25, "", kA14B);
  r.Label(625, 865, 455, 50, 25, "Gear", kA14B);
  r.Label(626, 865, 480, 50, 25, "km/h", kA14B);
  constexpr int kKnockX[5] = {285, 415, 545, 675, 805};
  // The second gauge is one pixel lower than the others, which is why the heights are listed too.
  constexpr int kKnockY[5] = {544, 545, 544, 544, 544};
  for (int i = 0; i < 5; ++i) r.Image(kKnockGaugeGadgets[i], kKnockX[i], kKnockY[i], 120, 103, 61 + i);
  // Ignition time of each cylinder: the frame, then its value.
  constexpr int kIgnX[5] = {10, 95, 180, 10, 95};
  constexpr int kIgnY[5] = {545, 545, 545, 600, 600};
  for (int i = 0; i < 5; ++i) {
    // The frame's number is the value's number plus one, so the entries of kIgnitionTimeGadgets
    // must leave the next number free. The boxes form a row of three and a row of two below it.
    r.Frame(kIgnitionTimeGadgets[i] + 1, kIgnX[i], kIgnY[i], 75, 45, "Ign" + std::to_string(i + 1) + " Time ", kA9);
    r.Label(kIgnitionTimeGadgets[i], kIgnX[i] + 5, kIgnY[i] + 20, 65, 20, "-50", kA12B);
  }
  r.Label(1404, 815, 505, 70, 20, "", kA12B, kBackOrange, plat::AlignRight);
  r.Label(1405, 885, 505, 30, 20, "km", kA12B);
}

}  // namespace

std::span<const char* const> TuningTabTexts() { return kTabTexts; }

std::span<const TuningCanvasInfo> TuningCanvases() { return kCanvases; }

// Returns a pointer into the constant table, valid for the whole run, or nullptr for a gadget that
// is not a canvas.
const TuningCanvasInfo* FindTuningCanvas(int gadget) {
  for (const TuningCanvasInfo& c : kCanvases) {
    if (c.gadget == gadget) return &c;
  }
  return nullptr;
}

// Returns the rows by value without creating gadgets, so a page can be built or examined on its
// own. `r` writes into `rows`, which is declared first and therefore outlives it.
GadgetRows MapPageRows(int tab) {
  GadgetRows rows;
  Rows r(rows);
  switch (tab) {
    case kTabInjection: InjectionPage(r); break;
    case kTabIgnition: IgnitionPage(r); break;
    case kTabBoostPwm: BoostPwmPage(r); break;
    case kTabBoostTps: BoostTpsPage(r); break;
    case kTabLambda: LambdaPage(r); break;
    case kTabIdleWot: IdleWotPage(r); break;
    case kTabWarmup: WarmupPage(r); break;
    case kTabAccel: AccelPage(r); break;
    // The remaining tabs have no map gadgets; they get an empty list here and their contents from
    // SetupPageRows.
    default: break;
  }
  return rows;
}

GadgetRows OutsidePanelRows() {
  GadgetRows rows;
  Rows r(rows);
  OutsideRows(r);
  return rows;
}

// Opens the window hidden, creates the menu, then collects the rows of the panel, its tabs and the
// outside gadgets before creating them in one go. Tooltips, status bar and the hiding of gadgets
// come afterwards, as they need the finished gadgets. The window is shown last, so the build-up is
// not visible.
intptr_t OpenTuningWindow() {
  const intptr_t handle = plat::OpenWindow(TuningWindowNo, 328, 77, kTuningClientWidth, kTuningClientHeight,
                                           kTuningWindowTitle, plat::WindowCentred | plat::WindowInvisible);
  // Without a window there is nothing to attach the menu or the gadgets to; the 0 tells the
  // caller.
  if (handle == 0) return 0;
  BuildTuningMenu();
  plat::UseGadgetList(TuningWindowNo);

  GadgetRows rows;
  {
    GadgetRow panel;
    panel.kind = GadgetKind::Panel;
    panel.number = kTuningPanel;
    panel.x = 130;
    panel.y = 10;
    panel.w = 670;
    panel.h = 520;
    // The panel row comes first, because the tab rows below belong to it and repeat its number.
    rows.push_back(panel);
  }
  for (int tab = 0; tab < kTuningTabCount; ++tab) {
    GadgetRow t;
    t.kind = GadgetKind::Tab;
    t.number = kTuningPanel;
    t.text = kTabTexts[tab];
    // A tab row must come right before the rows of its page: rows carry no tab number, so their
    // place in the list alone decides which page they land on.
    rows.push_back(t);
    GadgetRows page = MapPageRows(tab);
    rows.insert(rows.end(), page.begin(), page.end());
    const std::span<const GadgetRow> setup = SetupPageRows(tab);
    // Copied into the list, so the span need not stay valid after this turn of the loop.
    rows.insert(rows.end(), setup.begin(), setup.end());
  }
  GadgetRow close;
  close.kind = GadgetKind::CloseList;
  // Ends the panel. Without it the outside gadgets would be created on the last tab instead of in
  // the window.
  rows.push_back(close);
  GadgetRows outside = OutsidePanelRows();
  rows.insert(rows.end(), outside.begin(), outside.end());
  CreateGadgetRows(rows);

  plat::SetGadgetToolTip(kCanvasInjection, "Injection VE MAP");
  plat::SetGadgetToolTip(kGaugeSlotGadgets[0], "Press Right Button");
  plat::SetGadgetToolTip(kGaugeSlotGadgets[4], "Press Right Button");

  CreateStatusBarFields(kTuningStatusBar, TuningWindowNo, kTuningStatusWidths);
  // The rows were created like the others, so code that writes to these gadgets finds them even
  // though they are not displayed.
  for (int g : kHiddenTuningGadgets) plat::HideGadget(g, true);
  plat::ShowWindow(TuningWindowNo);
  return handle;
}

void RemoveUnusedTuningTabs() {
  // The count guards against a second call: once the panel is down to the shown tabs, nothing more
  // is removed. The order of the two removals matters, because taking out a position moves the
  // ones behind it down by one.
  if (plat::CountGadgetItems(kTuningPanel) > kShownTuningTabs) {
    plat::RemoveGadgetItem(kTuningPanel, kTabMeasured);
    plat::RemoveGadgetItem(kTuningPanel, kTabSet4);
  }
}

}  // namespace k29
