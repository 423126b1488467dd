// The change handlers of the tuning window's setup fields and the "send to ECU" buttons
// of the setup pages. Every handler is driven by the setup field table: a change stores
// the member value its position stands for, shows the member's text, sends what goes out
// at once, moves the focus and raises the request flag its row names. The buttons send
// their group's lines in the order of the group table. No handler marks the calibration
// as changed.
#pragma once

#include <cstdint>
#include <string_view>

namespace k29 {

struct SetupField;
struct SendGroup;

// The user's change of `field` to position (check box, option: clicked state) `state`.
void ApplySetupFieldChange(const SetupField& field, int32_t state);

// Sends the lines of a setup page's group: scalars in their wire form without index
// ("mrv" as the ECU counts it), SwitchWords by their tag. Nothing is awaited.
void SendSetupGroup(const SendGroup& group);

// Sends the SwitchWord "sws", "sw2" or "sw3"; false for another tag.
bool SendSwitchWordByTag(std::string_view tag);
// The tag of the SwitchWord that carries option flag `name`; empty for none.
std::string_view SwitchWordOfFlag(std::string_view name);

// The gadget event of a setup field, a setup page's button or "cal. MAF" (848), with the
// event type of the loop: check boxes, options and buttons act on a left click, spins
// and track bars on the user's change; other events do nothing.
void OnSetupGadgetEvent(int gadget, int eventType);

}  // namespace k29
