/*
 * Carries a user's edit from the gadget into the Calibration and on to the ECU. OnSetupGadgetEvent
 * looks the gadget up in the field table: a field goes to ApplySetupFieldChange, which stores,
 * shows, sends, runs the follow-up and then sets focus and request flags, while a button goes to
 * SendSetupGroup. Storing comes before sending because the send helpers take the value from the
 * member, not from the gadget. SetupGadgetHandlers lists the gadgets for the tuning loop and
 * leaves out the buttons of kTabSet3 groups.
 */
#include "tuning/setup_handlers.h"

#include <span>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/calibration_snapshot.h"
#include "core/map_catalogue.h"
#include "core/window_loop.h"
#include "ecu_link/senders.h"
#include "ecu_link/switch_words.h"
#include "platform/ui.h"
#include "tuning/axis_scales.h"
#include "tuning/setup_fields.h"
#include "tuning/setup_refresh.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_services.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"

namespace k29 {

namespace {

constexpr int kMafButton = 848;
constexpr int kSwitchManualPwm = 1007;   // the "Switch" page's spin of idleManualPwm

// These three formats show a decoded number rather than the raw member value, so the caller must
// decode before it builds the text.
bool IsKnockText(SetupText t) {
  return t == SetupText::KnockGain || t == SetupText::KnockFrequency || t == SetupText::KnockTime;
}

// The member's value as the field sends it at once: one TaggedValueLine without index,
// or the SwitchWord that holds the flag.
void SendFieldAtOnce(const SetupField& field, const CalibrationMember& member) {
  if (field.kind == SetupFieldKind::CheckBox) {
    // A flag has no line of its own: the whole SwitchWord goes out. For a flag in no word the tag
    // is empty and nothing is sent.
    SendSwitchWordByTag(SwitchWordOfFlag(member.name));
    return;
  }
  if (member.tag.empty()) return;
  SendEcuValue(member.tag, -1, field.form == SendForm::Signed ? 1 : 0, MemberLineValue(member));
}

void RunFollowUp(const SetupField& field, int32_t value, int32_t state, const std::string& text) {
  switch (field.followUp) {
    case SetupFollowUp::None: break;
    case SetupFollowUp::RpmScale: ApplyRpmScale(); break;
    case SetupFollowUp::LoadAxis: ComputeLoadAxisBreakpoints(); break;
    case SetupFollowUp::IgnitionMapMin: ignitionMap.valueMin = value; break;
    case SetupFollowUp::IgnitionMapMax: ignitionMap.valueMax = value; break;
    case SetupFollowUp::MirrorManualPwm:
      // The other spin gets the same position and the same text; this step neither stores nor
      // sends the value a second time.
      plat::SetGadgetState(kSwitchManualPwm, state);
      plat::SetGadgetText(kSwitchManualPwm, text);
      break;
    // Value 0 hides the button, any other value shows it.
    case SetupFollowUp::MafButton: plat::HideGadget(kMafButton, value == 0); break;
  }
}

// Groups on kTabSet3 do not count, so their buttons are neither registered nor answered here.
bool IsSetupButton(int gadget) {
  for (const SendGroup& g : SetupSendGroups()) {
    if (g.button == gadget && g.tab != kTabSet3) return true;
  }
  return false;
}

void RunSetupGadget(int gadget) { OnSetupGadgetEvent(gadget, LastEvent); }

std::vector<TuningHandler> BuildHandlers() {
  std::vector<TuningHandler> out;
  for (const SetupField& f : SetupFields()) out.push_back({f.gadget, f.gadget, RunSetupGadget});
  for (const SendGroup& g : SetupSendGroups()) {
    if (IsSetupButton(g.button)) out.push_back({g.button, g.button, RunSetupGadget});
  }
  out.push_back({kMafButton, kMafButton, RunSetupGadget});
  return out;
}

}  // namespace

// Compares by name and skips bits without a flag; the first word that holds the name wins.
std::string_view SwitchWordOfFlag(std::string_view name) {
  for (const SwitchWordRow& row : SwitchWordTable()) {
    for (const SwitchFlagBit& bit : row.bits) {
      if (bit.flag != nullptr && bit.name == name) return row.tag;
    }
  }
  return {};
}

bool SendSwitchWordByTag(std::string_view tag) {
  if (tag == "sws") {
    SendSwitchWord1();
  } else if (tag == "sw2") {
    SendSwitchWord2();
  } else if (tag == "sw3") {
    SendSwitchWord3();
  } else {
    return false;
  }
  return true;
}

void ApplySetupFieldChange(const SetupField& field, int32_t state) {
  const CalibrationMember& member = SetupFieldMember(field);
  // A check box stands for its state, an option for its value, the others for the
  // value of their position.
  int32_t value = state;
  // With add 2 the option stores 2, whatever the state says. A spin with mul 50 and add 100 at
  // position 3 stores 50 * 3 + 100 = 250.
  if (field.kind == SetupFieldKind::Option) value = field.add;
  if (field.kind == SetupFieldKind::Spin || field.kind == SetupFieldKind::TrackBar) value = SetupValueAt(field, state);
  SetMemberValue(member, value);
  // The tuner's value is the one a save writes, also where a loaded MAP file's tail was kept.
  ForgetKeptExtendedSetupTailValue(member.intValue);

  std::string text;
  if (field.kind == SetupFieldKind::Spin || field.kind == SetupFieldKind::TrackBar) {
    const int32_t decoded = IsKnockText(field.format) ? DecodeKnockForText(static_cast<int>(field.format), value) : 0;
    text = SetupValueText(field, value, decoded);
    // Track bars show their value in the text beside them.
    plat::SetGadgetText(field.kind == SetupFieldKind::TrackBar ? field.unit : field.gadget, text);
  }
  if (field.kind == SetupFieldKind::CheckBox) ApplyCurveMirror(member.name);

  if (field.send == SetupSend::AtOnce || field.send == SetupSend::AtOnceAndButton) SendFieldAtOnce(field, member);
  RunFollowUp(field, value, state, text);

  if (field.focus != 0) {
    plat::SetActiveGadget(field.focus);
    // A page's input field is emptied for the next number; the panel keeps its tabs.
    if (field.focus != kTuningPanel) plat::SetGadgetText(field.focus, "");
  }
  if (field.request == SetupRequest::SwitchFlagsRefresh) SwitchFlagsRefresh = 1;
  if (field.request == SetupRequest::SetupReload) SetupReloadRequest = 1;
}

void SendSetupGroup(const SendGroup& group) {
  for (const SendGroupLine& line : group.lines) {
    if (line.form == SendForm::Plain) {
      SendSwitchWordByTag(line.tag);
      continue;
    }
    const CalibrationMember* member = FindMemberByTag(line.tag);
    // A tag without a member row is passed over; the lines after it still go out.
    if (member == nullptr) continue;
    SendEcuValue(member->tag, -1, line.form == SendForm::Signed ? 1 : 0, MemberLineValue(*member));
  }
}

void OnSetupGadgetEvent(int gadget, int eventType) {
  if (const SetupField* field = FindSetupField(gadget)) {
    const bool clicked = field->kind == SetupFieldKind::CheckBox || field->kind == SetupFieldKind::Option;
    // The kind decides which event counts; a field's other events end here and do not reach the
    // button code.
    if (eventType != (clicked ? plat::LeftClick : plat::FieldChange)) return;
    ApplySetupFieldChange(*field, plat::GetGadgetState(gadget));
    return;
  }
  if (eventType != plat::LeftClick) return;
  if (gadget == kMafButton) {
    RunMafCalibrationWindow(TuningWindowNo);
    return;
  }
  for (const SendGroup& g : SetupSendGroups()) {
    if (g.button == gadget && IsSetupButton(gadget)) SendSetupGroup(g);
  }
}

std::span<const TuningHandler> SetupGadgetHandlers() {
  // Built on the first call and kept for the life of the program, so the returned span stays
  // valid.
  static const std::vector<TuningHandler> handlers = BuildHandlers();
  return handlers;
}

}  // namespace k29
