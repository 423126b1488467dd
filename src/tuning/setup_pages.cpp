/*
 * Turns fixed layout tables and the setup field table into the gadget rows of the tuning pages.
 * BuildSetupPageRows adds a page's frames first, on kTabSet1 with further texts and on kTabSet3
 * with the sensor groups, then the fields whose tab matches, and last the buttons. The helpers
 * append to one list, so the order of the calls is the order of the rows. SetupPageRows builds all
 * pages once and afterwards hands out views of them.
 */
#include "tuning/setup_pages.h"

#include <array>
#include <string>

#include "platform/ui.h"
#include "tuning/setup_fields.h"
#include "tuning/tuning_services.h"
#include "tuning/tuning_window.h"

namespace k29 {

namespace {

using plat::GadgetKind;

// The defaults suit plain gadgets. Range and value are not among the parameters, so callers set
// them on the returned row.
GadgetRow Row(GadgetKind kind, int n, int x, int y, int w, int h, std::string text, int flags = 0, int fontSize = 0,
              bool bold = false, int32_t back = kNoBackColour) {
  return MakeGadgetRow(kind, n, x, y, w, h, std::move(text), flags, fontSize, bold, back);
}

// A frame: caption in Arial 10 bold unless told; flat frames have no caption.
struct FrameRow {
  int n, x, y, w, h;
  const char* caption;   // nullptr: flat
  int fontSize = 10;
  bool bold = true;
};

// An orange text (labels, unit texts, scale texts).
struct TextRow {
  int n, x, y, w, h;
  const char* text;
  int align;
  int fontSize = 10;
  bool bold = false;
  int32_t back = kBackOrange;
};

struct ButtonRow {
  int n, x, y, w, h;
  const char* text;
  int fontSize;
};

constexpr int kLeft = plat::AlignLeft;
constexpr int kCentre = plat::AlignCenter;

// ---- Frames ----
constexpr FrameRow kSwitchFrames[] = {
    {971, 5, 5, 230, 485, nullptr},        {972, 15, 20, 210, 220, "Boost Control Switch"},
    {977, 15, 250, 210, 130, "Correction MAP Switch"}, {987, 240, 5, 235, 485, nullptr},
    {988, 250, 20, 215, 225, "Idle Control Switch"},   {983, 250, 255, 215, 195, "Lambda Control Switch"},
    {997, 480, 5, 180, 485, nullptr},      {1005, 490, 20, 160, 200, "MAP Switch"},
    {992, 490, 230, 160, 150, "div. Control  Switch"}, {1386, 490, 390, 160, 45, "max: Load RPM"},
};
// Each flat frame is the border round the captioned frames listed after it: 891 spans x 10 to 425
// and y 5 to 325, which holds 892, 921 and 930. All positions are page coordinates, so moving a
// frame does not take its contents along.
constexpr FrameRow kSet1Frames[] = {
    {891, 10, 5, 415, 320, nullptr},   {892, 15, 10, 295, 310, "Global Parameter"},
    {921, 315, 10, 105, 180, "FAN Control"}, {930, 315, 200, 105, 75, "Water Injection"},
    {935, 10, 330, 415, 160, nullptr}, {936, 15, 335, 295, 145, "Emergency Setup"},
    {949, 315, 335, 105, 50, "Overboost"}, {953, 435, 5, 200, 485, nullptr},
    {954, 440, 10, 190, 225, "Gear Index "}, {1250, 440, 235, 190, 70, "Speed Sensor"},
    {1298, 440, 305, 190, 150, "Inj Trim"},
};
constexpr FrameRow kSet2Frames[] = {
    {833, 10, 10, 200, 470, nullptr},  {834, 15, 15, 190, 150, "Engine Data"},
    {845, 15, 170, 190, 90, "Engine Load"}, {850, 15, 265, 190, 75, "RPM Trigger"},
    {855, 15, 345, 190, 85, "Sync Trigger"}, {860, 220, 10, 200, 470, nullptr},
    {861, 225, 15, 190, 115, "Ignition"}, {868, 225, 135, 190, 50, "Ignition Offset"},
    {1254, 225, 190, 190, 120, "Knock Sensor Parameter"}, {1261, 225, 300, 190, 50, "Knock Time"},
    {1392, 225, 335, 190, 95, "Sensor Gain"}, {871, 430, 10, 200, 470, nullptr},
    {872, 435, 15, 190, 200, "Launch Control"}, {887, 435, 225, 190, 170, "Traction Control"},
};
constexpr FrameRow kBoostPwmFrames[] = {
    {483, 475, 10, 185, 65, "Boost Valve"},          {609, 475, 80, 185, 65, "Boost Control"},
    {613, 475, 155, 185, 45, "Boost Control Range"}, {616, 475, 205, 185, 45, "Boost Control Step"},
    {1215, 475, 255, 185, 45, "Boost Control Speed"}, {1378, 475, 305, 185, 45, "Boost PWM TPS 60%"},
    {1365, 475, 355, 185, 95, "Boost PWM Gear"},
};
constexpr FrameRow kLambdaFrames[] = {
    {511, 550, 10, 110, 85, "Lambda Control", 9},  {599, 550, 95, 110, 45, "Lam Ctrl Range", 9},
    {602, 550, 140, 110, 45, "Lam max Step", 9},   {605, 550, 185, 110, 45, "Lam Ctrl Speed", 9},
    {630, 550, 230, 110, 45, "Lam Ctrl Start", 9}, {589, 550, 275, 110, 130, "Lam Learn Spd", 9},
};
constexpr FrameRow kIdleWotFrames[] = {{565, 150, 300, 120, 80, "Crank MAP"}};
constexpr FrameRow kWarmupFrames[] = {
    {1182, 20, 320, 90, 50, "Idle Ctrl Step", 10, false}, {1185, 115, 320, 80, 50, "Ctrl Speed", 10, false},
    {1319, 200, 320, 80, 50, "min PWM", 10, false},       {1322, 285, 320, 80, 50, "max PWM", 10, false},
    {1385, 375, 320, 80, 50, "man PWM", 10, false},       {1325, 465, 210, 80, 50, "Klima corr", 10, false},
    {1350, 465, 265, 80, 50, "Klima inj", 10, false},     {1353, 465, 320, 80, 50, "Temp PWM", 10, false},
};
// 1073 and 1090 are captioned frames that enclose smaller ones: 1073 covers y 140 to 255 and holds
// 1122, 1075, 1078, 1116 and 1119, while 1090 covers y 265 to 430 and holds the rest of the list.
// These two keep the bold caption, the others switch it off.
constexpr FrameRow kAccelFrames[] = {
    {1067, 115, 345, 95, 45, "Enlean.", 10, false},          {1070, 10, 345, 95, 45, "max. Ign ret.", 10, false},
    {1073, 220, 140, 440, 115, "Decel Fuel Cut"},            {1122, 225, 205, 115, 45, "Wat Temp min.", 10, false},
    {1075, 365, 155, 120, 45, "max. Ign retard", 10, false}, {1078, 510, 155, 120, 45, "Decel Enrichment", 10, false},
    {1116, 365, 205, 120, 45, "RPM high", 10, false},        {1119, 510, 205, 120, 45, "RPM low", 10, false},
    {1090, 220, 265, 440, 165, "ALS Setup"},                 {1092, 365, 280, 120, 45, "Start below TPS", 10, false},
    {1095, 510, 280, 120, 45, "Start above RPM", 10, false}, {1110, 225, 330, 115, 45, "max. Time", 10, false},
    {1098, 365, 330, 120, 45, "Wat Temp min", 10, false},    {1101, 510, 330, 120, 45, "Exh Temp max", 10, false},
    {1104, 225, 380, 115, 45, "Inj Time @ ALS", 10, false},  {1107, 365, 380, 120, 45, "Ign retard @ ALS", 10, false},
    {1113, 510, 380, 120, 45, "Idle Valve", 10, false},
};

// ---- Other texts ----
constexpr TextRow kSet1Texts[] = {
    {922, 325, 30, 85, 20, " off   Fan1  on", kCentre},
    {926, 325, 110, 85, 20, " off   Fan2  on", kCentre},
    {968, 445, 185, 100, 20, "Gear Ratio", kCentre, 12},
    {969, 575, 185, 40, 20, "10", kCentre, 12, true},
};

// The track-bar rows of "Set 1": value text at creation and the scale text under the bar.
struct TrackRow {
  int bar;
  const char* created;
  int scale;
  const char* scaleText;
};
// The label and value text gadgets come from the SetupField (label, unit); only the scale gadget
// is numbered here. The runs of spaces put the figures under the bar, so they depend on the font
// and on the text's left edge in AddField.
constexpr TrackRow kTrackRows[] = {
    {895, "0%", 896, "-20%                        0                          20%"},
    {899, "-10 Deg.", 900, "  0                                                        -10"},
    {903, "50 Deg.", 904, "  0         10        20        30         40       50"},
    {907, "58 Deg.", 908, " 40           50           60           70           80"},
    {911, "7000 RPM", 912, " 5           6          7          8          9          10"},
    {915, "4000 mV", 916, " 4000                    4500                    5000"},
    {919, "500 mV", 920, " 0                           500                     1000"},
    {939, "100 Deg.", 940, " 90              100              110              120"},
    {943, "200 kPa", 944, " 150        200         250        300         350"},
    {947, "4000 RPM", 948, " 0             1             2              3              4"},
};

constexpr ButtonRow kButtons[] = {
    {982, 70, 460, 80, 25, "send to ECU", 10},  {991, 315, 460, 80, 25, "send to ECU", 10},
    {1006, 530, 460, 80, 25, "send to ECU", 10}, {933, 330, 290, 80, 25, "send to ECU", 10},
    {952, 330, 460, 80, 25, "send to ECU", 10},  {955, 500, 460, 80, 25, "send to ECU", 10},
    {859, 70, 440, 80, 25, "send to ECU", 10},   {867, 280, 440, 80, 25, "send to ECU", 10},
    {886, 500, 440, 80, 25, "send to ECU", 10},  {848, 130, 205, 60, 20, "cal. MAF", 10},
};

// The first number is the start of ten consecutive gadget numbers, so groups must lie at least ten
// apart: 755 uses 755 to 764 and 765 follows directly. 795 to 798 and 829 to 832 lie outside these
// runs and serve the page's borders, input fields and buttons.
constexpr SensorGroup kSensors[] = {
    {755, 15, 15, "Water Sensor", 35, "deg.", "deg"},
    {765, 150, 15, "Air Sensor", 36, "deg.", "deg"},
    {775, 285, 15, "TPS Sensor", 37, "%", "%"},
    {785, 420, 15, "ext. Bost Sensor", 38, "kPa", "kPa"},
    {799, 15, 180, "Exhaust Sensor", 39, "deg.", "deg"},
    {809, 150, 180, "Intercooler Sensor", 40, "deg.", "deg"},
    {819, 285, 180, "Altitude Sensor", 41, "m", "m"},
};

void AddFrames(GadgetRows& out, std::span<const FrameRow> frames) {
  for (const FrameRow& f : frames) {
    // A flat frame gets an empty text and the FlatFrame flag; its fontSize and bold are not used.
    if (f.caption) out.push_back(Row(GadgetKind::Frame, f.n, f.x, f.y, f.w, f.h, f.caption, 0, f.fontSize, f.bold));
    else out.push_back(Row(GadgetKind::Frame, f.n, f.x, f.y, f.w, f.h, "", plat::FlatFrame));
  }
}

void AddText(GadgetRows& out, const TextRow& t) {
  out.push_back(Row(GadgetKind::Text, t.n, t.x, t.y, t.w, t.h, t.text, t.align, t.fontSize, t.bold, t.back));
}

void AddButtons(GadgetRows& out, int tab) {
  for (const ButtonRow& b : kButtons) {
    // The last branch is the default: a number not named above it belongs to "Set 2", as 848 and
    // 859 do, so a new button for another page must be named here. On pages other than these three
    // no button passes the test.
    const bool onTab = (b.n == 982 || b.n == 991 || b.n == 1006) ? tab == kTabSwitch
                       : (b.n == 933 || b.n == 952 || b.n == 955) ? tab == kTabSet1
                                                                    : tab == kTabSet2;
    if (onTab) out.push_back(Row(GadgetKind::Button, b.n, b.x, b.y, b.w, b.h, b.text, 0, b.fontSize));
  }
}

// Label alignment: left on "Switch" and "Set 2", centred elsewhere. Unit texts: left on
// "Switch" (but "PWM" 1023) and "Set 1", centred elsewhere.
int LabelAlign(int tab) { return tab == kTabSwitch || tab == kTabSet2 ? kLeft : kCentre; }
int UnitAlign(const SetupField& f) {
  if (f.tab == kTabSet1) return kLeft;
  if (f.tab == kTabSwitch) return f.unit == 1023 ? kCentre : kLeft;
  return kCentre;
}

// Turns one field into its rows: one for a check box or option, up to three for a spin (label,
// spin, unit) and four for a track bar (label, value text, bar, scale).
void AddField(GadgetRows& out, const SetupField& f) {
  switch (f.kind) {
    case SetupFieldKind::CheckBox:
      out.push_back(Row(GadgetKind::CheckBox, f.gadget, f.x, f.y, f.w, f.h, f.text, 0, f.fontSize, f.bold));
      return;
    case SetupFieldKind::Option: {
      GadgetRow r = Row(GadgetKind::Option, f.gadget, f.x, f.y, f.w, f.h, f.text, 0, f.fontSize, f.bold);
      // One group per member: the first option's gadget names it.
      for (const SetupField& o : SetupFields()) {
        // Compares the text, since two equal names need not share one address. Three options of
        // one member all get the number of the one that comes first in the field table, that one
        // included.
        if (o.kind == SetupFieldKind::Option && std::string_view(o.member) == f.member) {
          r.value = o.gadget;
          break;
        }
      }
      out.push_back(std::move(r));
      return;
    }
    case SetupFieldKind::TrackBar: {
      // A track bar without an entry in kTrackRows yields no gadget at all, so a new bar needs a
      // row in both tables.
      for (const TrackRow& t : kTrackRows) {
        if (t.bar != f.gadget) continue;
        // Label and value text stack between x 20 and 100: with f.y at 40 the label covers 45 to
        // 65 and the value text 65 to 80. The scale text starts at the same height as the value
        // text.
        AddText(out, {f.label, 20, f.y + 5, 80, 20, f.text, kCentre});
        AddText(out, {f.unit, 20, f.y + 25, 80, 15, t.created, kCentre});
        GadgetRow bar = Row(GadgetKind::TrackBar, f.gadget, f.x, f.y, f.w, f.h, "", plat::Ticks);
        // The range counts positions, not member values; SetupValueAt turns one into the other.
        bar.minimum = f.minimum;
        bar.maximum = f.maximum;
        out.push_back(std::move(bar));
        AddText(out, {t.scale, 105, f.y + 25, 200, 15, t.scaleText, kLeft, 0});
      }
      return;
    }
    case SetupFieldKind::Spin: {
      if (f.label != 0) AddText(out, {f.label, f.labelX, f.y, f.labelW, 20, f.text, LabelAlign(f.tab)});
      GadgetRow spin = Row(GadgetKind::Spin, f.gadget, f.x, f.y, f.w, f.h, "");
      spin.minimum = f.minimum;
      spin.maximum = f.maximum;
      out.push_back(std::move(spin));
      // The unit starts at the spin's right edge: x 300 and w 60 put it at 360.
      if (f.unit != 0) AddText(out, {f.unit, f.x + f.w, f.y, f.unitW, 20, f.unitText, UnitAlign(f)});
      return;
    }
  }
}

void AddSensorGroups(GadgetRows& out) {
  out.push_back(Row(GadgetKind::Frame, 796, 5, 10, 640, 155, "", plat::FlatFrame));
  out.push_back(Row(GadgetKind::Frame, 830, 5, 175, 640, 155, "", plat::FlatFrame));
  for (const SensorGroup& s : kSensors) {
    const int n = s.frame;
    const bool small = n == 809 || n == 819;
    out.push_back(Row(GadgetKind::Frame, n, s.fx, s.fy, 130, 140, s.name, 0, small ? 9 : 10, true));
    // The canvas is as high as the "VL" and "VH" texts beside it together, 20 + 21 = 41 from s.fy
    // + 45. For group 765 at 150, 15 it lies at 190, 60.
    GadgetRow canvas = Row(GadgetKind::Image, n + 1, s.fx + 40, s.fy + 45, 80, 41, "");
    // In an image row value carries the group's image entry; in an option row it carries the
    // gadget that names the option group.
    canvas.value = s.image;
    out.push_back(std::move(canvas));
    AddText(out, {n + 2, s.fx + 10, s.fy + 45, 30, 20, "VL", kCentre});
    AddText(out, {n + 3, s.fx + 10, s.fy + 65, 30, 21, "VH", kCentre});
    AddText(out, {n + 4, s.fx + 40, s.fy + 25, 40, 20, s.unitTop, kCentre});
    AddText(out, {n + 5, s.fx + 80, s.fy + 25, 40, 20, "mV", kCentre});
    AddText(out, {n + 6, s.fx + 75, s.fy + 90, 45, 20, "mV", kCentre, 12});
    AddText(out, {n + 7, s.fx + 75, s.fy + 115, 45, 20, s.unitBottom, kCentre, 12});
    // The white fields end where their units begin, 10 + 65 = 75 from the group's left edge, so a
    // wider field would cover the unit.
    AddText(out, {n + 8, s.fx + 10, s.fy + 90, 65, 20, "2500", kCentre, 12, true, kBackWhite});
    AddText(out, {n + 9, s.fx + 10, s.fy + 115, 65, 20, "88", kCentre, 12, true, kBackWhite});
  }
  // The two input fields and their buttons.
  out.push_back(Row(GadgetKind::Frame, 797, 555, 40, 85, 50, "Input Field", 0, 10));
  out.push_back(Row(GadgetKind::String, 798, 565, 60, 65, 25, "", plat::EmptiedOnFocus, 12));
  // Buttons 795 and 829 are made here because AddButtons has no entries for this page.
  out.push_back(Row(GadgetKind::Button, 795, 560, 115, 75, 25, "send to ECU", 0, 9));
  out.push_back(Row(GadgetKind::Frame, 831, 555, 205, 85, 50, "Input Field", 0, 10));
  out.push_back(Row(GadgetKind::String, 832, 565, 225, 65, 25, "", plat::EmptiedOnFocus, 12));
  out.push_back(Row(GadgetKind::Button, 829, 560, 280, 75, 25, "send to ECU", 0, 9));
}

}  // namespace

std::span<const SensorGroup> SensorGroups() { return kSensors; }

// A tab without a case starts with no frames but still gets the fields that name it; a number that
// no field carries gives an empty list.
GadgetRows BuildSetupPageRows(int tab) {
  GadgetRows out;
  switch (tab) {
    case kTabBoostPwm: AddFrames(out, kBoostPwmFrames); break;
    case kTabLambda: AddFrames(out, kLambdaFrames); break;
    case kTabIdleWot: AddFrames(out, kIdleWotFrames); break;
    case kTabWarmup: AddFrames(out, kWarmupFrames); break;
    case kTabAccel: AddFrames(out, kAccelFrames); break;
    case kTabSwitch: AddFrames(out, kSwitchFrames); break;
    case kTabSet1:
      AddFrames(out, kSet1Frames);
      for (const TextRow& t : kSet1Texts) AddText(out, t);
      break;
    case kTabSet2: AddFrames(out, kSet2Frames); break;
    case kTabSet3: AddSensorGroups(out); break;
    default: break;
  }
  for (const SetupField& f : SetupFields()) {
    if (f.tab == tab) AddField(out, f);
  }
  AddButtons(out, tab);
  return out;
}

std::span<const GadgetRow> SetupPageRows(int tab) {
  // The first call builds every page, and the language runs this initialiser once even with
  // several threads. The rows are const and live as long as the program, so the spans handed out
  // stay valid.
  static const std::array<GadgetRows, kTuningTabCount> kPages = [] {
    std::array<GadgetRows, kTuningTabCount> pages;
    for (int t = 0; t < kTuningTabCount; ++t) pages[static_cast<std::size_t>(t)] = BuildSetupPageRows(t);
    return pages;
  }();
  // The check must come before the cast, which would turn -1 into a huge index; a tab out of range
  // gets an empty span.
  if (tab < 0 || tab >= kTuningTabCount) return {};
  return kPages[static_cast<std::size_t>(tab)];
}

}  // namespace k29
