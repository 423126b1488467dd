// The setup fields of the tuning window: one row per gadget through which the user sets a
// scalar, an option flag or an enumerated value of the Calibration. The row says where
// the field lies and how it looks, which member it edits (a row of the member table),
// the value each position stands for and its inverse, the text the field shows, how the
// member reaches the ECU and what a change does next. The page builder, the refreshes
// and the change handlers all read this one table. A member with a field on two pages
// has two rows.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/calibration.h"

namespace k29 {

enum class SetupFieldKind : uint8_t { CheckBox, Option, Spin, TrackBar };

// The text a spin shows for the member's value v ("/" truncates toward zero).
enum class SetupText : uint8_t {
  None,             // check boxes, options
  Decimal,          // v
  Tenths,           // v / 10 with one decimal
  TenthsWhole,      // v / 10
  Hundredths,       // v / 100 with two decimals
  ThousandthsWhole, // v / 1000
  RpmRange,         // "8000" for 0, else "10000"
  KnockGain,        // decoded gain / 100 with two decimals
  KnockFrequency,   // decoded frequency / 100 with two decimals (kHz)
  KnockTime,        // decoded integrator time in us
  Unit,             // track bars: v followed by the unit, into the value text
};

// When a change reaches the ECU.
enum class SetupSend : uint8_t {
  AtOnce,          // the field's change sends it (tag and form, or the flag's SwitchWord)
  Button,          // only with the group's "send to ECU" button
  AtOnceAndButton, // both
  Never,           // no member ("cal. MAF" is not a field)
};

// Request flag a change raises.
enum class SetupRequest : uint8_t { None, SwitchFlagsRefresh, SetupReload };

// What a change does beyond storing, showing and sending.
enum class SetupFollowUp : uint8_t {
  None,
  RpmScale,           // switches the rpm axes and gauge limits
  LoadAxis,           // recomputes the load axis breakpoints
  IgnitionMapMin,     // copies the value into the ignition map's lower input bound
  IgnitionMapMax,     // ... and upper input bound
  MirrorManualPwm,    // writes the value into the "Switch" page's spin 1007 as well
  MafButton,          // shows "cal. MAF" (848) for MAF load, hides it for MAP load
};

struct SetupField {
  int gadget;
  int tab;
  SetupFieldKind kind;
  int x, y, w, h;
  // Check box and option: the caption; spin and track bar: the label's text.
  const char* text;
  int fontSize;   // Arial points of a check box or option caption; 0: default font
  bool bold;
  int label;      // label gadget left of (or beside) the field; 0: a frame labels it
  int labelX, labelW;
  int unit;       // unit text right of a spin; a track bar's value text
  const char* unitText;
  int unitW;
  int minimum, maximum;
  const char* member;   // member name in the member table
  // Value at position p = mul * p + add; an option stands for `add`; a check box for p.
  int mul, add;
  SetupText format;
  SetupSend send;
  SendForm form;        // form of the TaggedValueLine sent at once (flags: the SwitchWord)
  int button;           // "send to ECU" button of its group, 0 none
  int focus;            // gadget that takes the keyboard focus after a change, 0 none
  SetupRequest request;
  SetupFollowUp followUp;
};

// Every setup field, page by page.
std::span<const SetupField> SetupFields();
// The row of a gadget, or nullptr.
const SetupField* FindSetupField(int gadget);
// The member row of a field (never nullptr for the rows of the table).
const CalibrationMember& SetupFieldMember(const SetupField& field);

// The member value that position p stands for.
int32_t SetupValueAt(const SetupField& field, int32_t p);
// The position that shows member value v (the inverse, truncating toward zero).
int32_t SetupPositionOf(const SetupField& field, int32_t v);
// The text shown for member value v; the knock texts take the decoded value.
std::string SetupValueText(const SetupField& field, int32_t v, int32_t decoded = 0);
// v / divisor with exactly `decimals` decimals, sign kept ("-0.5"), locale-free.
std::string FormatScaled(int32_t v, int32_t divisor, int decimals);

// A "send to ECU" button: its page and the lines it sends, in order. A tag with form
// Plain names a SwitchWord ("sws", "sw2", "sw3"); a tag without member row is a command.
struct SendGroupLine {
  const char* tag;
  SendForm form;
};
struct SendGroup {
  int button;
  int tab;
  std::span<const SendGroupLine> lines;
};
std::span<const SendGroup> SetupSendGroups();

}  // namespace k29
