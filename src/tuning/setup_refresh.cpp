/*
 * Copies values from the Calibration into the setup gadgets and carries the curve switches into
 * the curve records. Each refresh walks SetupFields(), picks one kind of field and reads its value
 * through SetupFieldMember and MemberValue, so data flows one way, from member to gadget. The spin
 * and track bar refreshes set a position and a text from the same value. RefreshSetupCheckboxes
 * also sets the dependent controls and runs ApplyCurveMirror for each table entry.
 */
#include "tuning/setup_refresh.h"

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "ecu_link/live_values.h"
#include "platform/ui.h"
#include "tuning/axis_scales.h"
#include "tuning/setup_fields.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_services.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"

namespace k29 {

namespace {

// Curve slots left out of an entry are null, which ApplyCurveMirror skips. The last value makes
// the "on" colour depend on the running map set.
const CurveMirror kMirrors[] = {
    {"idleValveOn", {&idleRpmCurve, &idlePwmCurve}, false},
    {"idleMapOn", {&idleInjectionCurve, &idleIgnitionCurve, &idleLambdaCurve}, false},
    {"wotMapOn", {&wotInjectionCurve, &wotIgnitionCurve}, true},
    {"warmupMapOn", {&warmupCurve}, false},
    {"postStartMapOn", {&postStartCurve}, false},
    {"accMapOn", {&accMinCurve, &accMaxCurve, &accTimeCurve, &accSpeedCurve}, false},
    {"coldAccMapOn", {&coldAccCurve}, false},
    {"boostCorrMapOn", {&boostIgnCorrCurve}, true},
    {"exhaustCorrMapOn", {&exhaustTempInjCorrCurve}, true},
    {"waterCorrMapOn", {&waterTempInjCorrCurve, &waterTempIgnCorrCurve, &waterTempBoostCorrCurve}, true},
    {"airCorrMapOn", {&airTempIgnCorrCurve, &airTempBoostCorrCurve}, true},
};

// An unknown name reads as 0, the same as a switch that is off, so a misspelt name goes unnoticed.
int32_t FlagValue(std::string_view name) {
  const CalibrationMember* m = FindMemberByName(name);
  return m ? MemberValue(*m) : 0;
}

// The gadget writes skip gadgets that do not exist (a page that was removed).
void SetState(int gadget, int state) {
  if (plat::IsGadget(gadget)) plat::SetGadgetState(gadget, state);
}
void SetText(int gadget, const std::string& text) {
  if (plat::IsGadget(gadget)) plat::SetGadgetText(gadget, text);
}
void Enable(int gadget, bool enabled) {
  if (plat::IsGadget(gadget)) plat::DisableGadget(gadget, !enabled);
}

}  // namespace

std::span<const CurveMirror> CurveMirrors() { return kMirrors; }

void ApplyCurveMirror(std::string_view flag) {
  for (const CurveMirror& m : kMirrors) {
    if (m.flag != flag) continue;
    const int32_t on = FlagValue(flag);
    uint32_t colour = kCurveOffColour;
    // Only a flag of exactly 1 counts as on. With byMapSet set and the flag at 1, mapSetA 1 gives
    // 0xFFFFFF and mapSetA 0 gives 0xC6FFFF; flag 0 gives 0xC7C0C4 in either set.
    if (on == 1) colour = !m.byMapSet || Live.mapSetA == 1 ? kCurveOnColour : kCurveOtherSetColour;
    for (CurveTable* c : m.curves) {
      if (!c) continue;
      c->mapOn = on;
      c->backgroundColour = colour;
    }
  }
}

void RefreshSetupCheckboxes() {
  // The boxes of the map pages that the window keeps.
  SetState(kFollowingCursorBox, FollowingCursor);
  SetState(kStoreValuesBox, StoreValuesOn);
  SetState(kKnockMarkerBox, KnockMarkerOn);
  SetState(kBoostPwmMarkerBox, BoostPwmMarkerOn);
  SetState(kBoostTpsMarkerBox, BoostTpsMarkerOn);
  // Every check box takes its flag; a flag shown twice sets both boxes.
  for (const SetupField& f : SetupFields()) {
    if (f.kind == SetupFieldKind::CheckBox) SetState(f.gadget, MemberValue(SetupFieldMember(f)));
  }
  // The dependent controls.
  const bool closedLoopBoost = FlagValue("boostClosedLoopOn") == 1;
  Enable(611, closedLoopBoost);
  Enable(976, closedLoopBoost);
  // These controls are usable only while the closed lambda loop is off, the reverse of the boost
  // controls above.
  const bool learnFree = FlagValue("lambdaClosedLoopOn") == 0;
  for (int g : {598, 590, 591, 597, kResetVeCorrButton}) Enable(g, learnFree);
  Enable(1287, FlagValue("revLimiterOn") == 1);
  for (const CurveMirror& m : kMirrors) ApplyCurveMirror(m.flag);
  SwitchFlagsRefresh = 0;
}

void RefreshSetupOptionGroups() {
  for (const SetupField& f : SetupFields()) {
    if (f.kind != SetupFieldKind::Option) continue;
    // For an option, add holds the value it stands for. A value that matches no option changes
    // none of them.
    if (MemberValue(SetupFieldMember(f)) == f.add) SetState(f.gadget, 1);
  }
  // "cal. MAF" only for MAF load; another value leaves it as it is.
  const int32_t load = FlagValue("engineLoadType");
  if ((load == 0 || load == 1) && plat::IsGadget(848)) plat::HideGadget(848, load == 0);
}

// The decoders return through globals, so each result is read directly after its call. Other
// formats run no decoder and give 0.
int32_t DecodeKnockForText(int format, int32_t code) {
  switch (static_cast<SetupText>(format)) {
    case SetupText::KnockGain: DecodeKnockGain(code); return decodedKnockGain;
    case SetupText::KnockFrequency: DecodeKnockFrequency(code); return decodedKnockFrequency;
    case SetupText::KnockTime: DecodeKnockTime(code); return decodedKnockTimeUs;
    default: return 0;
  }
}

void RefreshSetupSpinGadgets() {
  for (const SetupField& f : SetupFields()) {
    if (f.kind != SetupFieldKind::Spin) continue;
    const int32_t v = MemberValue(SetupFieldMember(f));
    int32_t decoded = 0;
    // Decoding comes before SetupValueText because that call takes the decoded value as an
    // argument; other formats pass 0.
    if (f.format == SetupText::KnockGain || f.format == SetupText::KnockFrequency ||
        f.format == SetupText::KnockTime) {
      decoded = DecodeKnockForText(static_cast<int>(f.format), v);
    }
    SetState(f.gadget, SetupPositionOf(f, v));
    SetText(f.gadget, SetupValueText(f, v, decoded));
  }
}

void RefreshSetupLimitSliders() {
  for (const SetupField& f : SetupFields()) {
    if (f.kind != SetupFieldKind::TrackBar) continue;
    const int32_t v = MemberValue(SetupFieldMember(f));
    SetState(f.gadget, SetupPositionOf(f, v));
    // The text goes to the separate gadget in unit, not to the bar itself.
    SetText(f.unit, SetupValueText(f, v));
  }
}

}  // namespace k29
