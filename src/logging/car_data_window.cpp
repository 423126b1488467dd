// The car data window (window 8); see car_data_window.h.
#include "logging/car_data_window.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "core/calibration.h"
#include "core/gadget_rows.h"
#include "core/number_reader.h"
#include "core/window_loop.h"
#include "ecu_link/senders.h"
#include "platform/ui.h"

namespace k29 {

namespace {

constexpr int kOkButton = 1557;
constexpr int kCancelButton = 1558;
constexpr int kKeyF10 = 2532, kKeyEscape = 2533, kKeyReturn = 2515;
constexpr int kFontSize = 10;

// The typing rules of the numeric fields.
constexpr NumericFieldRule kWeightRule = UnsignedIntegerField(10000);
constexpr NumericFieldRule kCdARule = FractionField(2);
constexpr NumericFieldRule kRollingResistanceRule = FractionField(1);
constexpr NumericFieldRule kCircumferenceRule = UnsignedIntegerField(5000);

// "123.456" for a value, three decimals, the same in every locale.
std::string ThreeDecimals(float value) {
  const int32_t thousandths = SaturatingRound(static_cast<double>(value) * 1000.0);
  const int64_t magnitude = std::llabs(static_cast<long long>(thousandths));
  std::string fraction = std::to_string(magnitude % 1000);
  fraction.insert(0, 3 - fraction.size(), '0');
  return (thousandths < 0 ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

// Keeps the printable single-byte characters of a typed name: the ECU takes the name one
// byte per line.
std::string PrintableName(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= 32 && c <= 126) out.push_back(c);
  }
  return out;
}

int32_t CdAThousandths() { return SaturatingRound(static_cast<double>(carCdA) * 1000.0); }

struct CarFieldRow {
  CarField field;
  int caption;
  const char* captionText;
  int gadget;
  int y;
  const NumericFieldRule* rule;         // nullptr: the name, any text
  void (*store)(std::string_view text);
  std::string (*shown)();
  void (*send)();                       // nullptr: never sent
};

const CarFieldRow kRows[] = {
    {CarField::Name, 1559, " Car Name", 1560, 10, nullptr,
     [](std::string_view t) { SetCarName(PrintableName(t)); }, [] { return carName; },
     [] { SendEcuText("cad", carName); }},
    {CarField::Weight, 1561, " Car Wight [kg]", 1562, 40, &kWeightRule,
     [](std::string_view t) { carWeightKg = ReadInt32(t); }, [] { return std::to_string(carWeightKg); },
     [] { SendEcuValue("cwg", -1, 0, carWeightKg); }},
    {CarField::CdA, 1563, " Car CdA [m2]", 1564, 70, &kCdARule,
     [](std::string_view t) { carCdA = ReadFloat32(t); }, [] { return ThreeDecimals(carCdA); },
     [] { SendEcuValue("cda", -1, 0, CdAThousandths()); }},
    {CarField::RollingResistance, 1565, " Rolling Resistance", 1566, 100, &kRollingResistanceRule,
     [](std::string_view t) { rollingResistance = ReadFloat32(t); },
     [] { return ThreeDecimals(rollingResistance); }, nullptr},
    {CarField::RollingCircumference, 1567, " Rolling Circumference", 1568, 130, &kCircumferenceRule,
     [](std::string_view t) { rollingCircumference = ReadInt32(t); },
     [] { return std::to_string(rollingCircumference); }, nullptr},
};

const CarFieldRow* RowOf(CarField field) {
  const auto it = std::find_if(std::begin(kRows), std::end(kRows),
                               [field](const CarFieldRow& r) { return r.field == field; });
  return it == std::end(kRows) ? nullptr : &*it;
}

GadgetRows CarDataRows() {
  GadgetRows rows;
  for (const CarFieldRow& r : kRows) {
    rows.push_back(MakeGadgetRow(plat::GadgetKind::Text, r.caption, 5, r.y, 150, 20, r.captionText, 0, kFontSize,
                                 false, kBackOrange));
    rows.push_back(
        MakeGadgetRow(plat::GadgetKind::String, r.gadget, 160, r.y, 235, 20, "", plat::EmptiedOnFocus, kFontSize));
  }
  rows.push_back(MakeGadgetRow(plat::GadgetKind::Button, kOkButton, 5, 370, 80, 25, "OK", 0, kFontSize));
  rows.push_back(MakeGadgetRow(plat::GadgetKind::Button, kCancelButton, 95, 370, 80, 25, "Cancel", 0, kFontSize));
  return rows;
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

constexpr std::size_t kRowCount = std::size(kRows);

std::size_t IndexOf(const CarFieldRow& row) { return static_cast<std::size_t>(&row - kRows); }

// The window's own state while its loop runs: the field that got the last event, and the
// fields the user typed in since the window opened that Return has not committed since.
CarField lastField = CarField::None;
std::array<bool, kRowCount> typedIn{};
// The name field still holds the blank it was shown with in front of the name: the user typed
// into it without emptying it by a click or Tab.
bool nameShownWithBlank = false;

// A field's text, a numeric one filtered where it stands first: what the field shows is what
// a commit stores. The blank the name was shown with is no part of the name.
std::string FieldText(const CarFieldRow& row) {
  if (row.rule != nullptr) return FilterNumericField(row.gadget, *row.rule);
  std::string text = plat::GetGadgetText(row.gadget);
  if (nameShownWithBlank && !text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

// Return: the field that got the last event is stored and sent; the window stays open.
void CommitLastField() {
  const CarFieldRow* row = RowOf(lastField);
  if (row == nullptr) return;
  CommitCarField(row->field, FieldText(*row));
  typedIn[IndexOf(*row)] = false;
}

// "OK": every field the user typed in is stored and sent as Return would, so that what the
// user confirmed also stands in the ECU and comes back on its next read. A field that was only
// emptied by its focus keeps its value; one that Return committed is not sent again unless
// typed in since.
void CommitTypedFields() {
  for (const CarFieldRow& row : kRows) {
    if (typedIn[IndexOf(row)]) CommitCarField(row.field, FieldText(row));
  }
}

// The layer empties a field the moment the user gives it the focus (a click into it, Tab); its
// focus event comes before the keys typed after it.
void OnFieldEvent(const CarFieldRow& row, int type) {
  lastField = row.field;
  if (type == plat::FocusGained && row.field == CarField::Name) nameShownWithBlank = false;
  if (type == plat::FieldChange) typedIn[IndexOf(row)] = true;
  // A number field shows only what its rule allows, whatever the user typed or pasted.
  if (row.rule != nullptr) FilterNumericField(row.gadget, *row.rule);
}

bool OnCarDataEvent(int event) {
  if (event == plat::MenuEvent) {
    const int n = plat::EventMenu();
    if (n == kKeyF10 || n == kKeyEscape) return true;
    if (n == kKeyReturn) CommitLastField();
    return false;
  }
  if (event != plat::GadgetEvent) return false;
  const int gadget = plat::EventGadget();
  if (gadget == kCancelButton) return true;
  if (gadget == kOkButton) {
    CommitTypedFields();
    return true;
  }
  if (const CarFieldRow* row = RowOf(CarFieldOfGadget(gadget))) OnFieldEvent(*row, plat::EventType());
  return false;
}

}  // namespace

int CarFieldGadget(CarField field) {
  const CarFieldRow* row = RowOf(field);
  return row == nullptr ? 0 : row->gadget;
}

CarField CarFieldOfGadget(int gadget) {
  for (const CarFieldRow& r : kRows) {
    if (r.gadget == gadget) return r.field;
  }
  return CarField::None;
}

std::string CarFieldShownText(CarField field) {
  const CarFieldRow* row = RowOf(field);
  return row == nullptr ? std::string() : " " + row->shown();
}

FilteredNumericText FilterCarFieldText(CarField field, const std::string& text, std::size_t caret) {
  const CarFieldRow* row = RowOf(field);
  if (row == nullptr || row->rule == nullptr) return {text, std::min(caret, text.size()), false};
  return FilterNumericText(*row->rule, text, caret);
}

bool CommitCarField(CarField field, const std::string& typed) {
  const CarFieldRow* row = RowOf(field);
  if (row == nullptr) return false;
  const std::string text = FilterCarFieldText(field, typed, typed.size()).text;
  if (IsBlank(text)) return false;
  // A number field without a digit (a lone ".") holds no number: nothing is stored or sent,
  // as with an empty one.
  if (row->rule != nullptr && text.find_first_of("0123456789") == std::string::npos) return false;
  row->store(text);
  if (row->send != nullptr) row->send();
  return true;
}

intptr_t OpenCarDataWindow() {
  const intptr_t handle = plat::OpenWindow(CarDataWindowNo, 0, 0, 400, 400, "  Car Data Input Window",
                                           plat::WindowCentred | plat::WindowInvisible);
  if (handle == 0) return 0;
  const GadgetRows rows = CarDataRows();
  if (!CreateGadgetRows(rows)) {
    plat::CloseWindow(CarDataWindowNo);
    return 0;
  }
  plat::ShowWindow(CarDataWindowNo);
  return handle;
}

int RunCarDataWindow(int caller) {
  WindowLoopDef def;
  def.window = CarDataWindowNo;
  def.open = OpenCarDataWindow;
  def.start = [] {
    constexpr ShortcutDef kKeys[] = {
        {plat::KeyF1 + 9, kKeyF10}, {plat::KeyEscape, kKeyEscape}, {plat::KeyReturn, kKeyReturn}};
    RegisterShortcuts(CarDataWindowNo, kKeys, static_cast<int>(std::size(kKeys)));
    lastField = CarField::None;
    typedIn.fill(false);
    nameShownWithBlank = true;
    for (const CarFieldRow& r : kRows) plat::SetGadgetText(r.gadget, CarFieldShownText(r.field));
  };
  def.onEvent = OnCarDataEvent;
  return RunWindowLoop(def, caller);
}

}  // namespace k29
