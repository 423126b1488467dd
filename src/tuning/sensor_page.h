// The sensor calibration page of the tuning window: clicks on its seven 2 x 2 tables
// mark the entry the next typed number goes to, and its two "send to ECU" buttons send
// their sensors' value pairs, each group closed by its store command.
#pragma once

namespace k29 {

struct MapTable;

// A click on a sensor table: left marks the entry under the mouse red and readies the
// group's input field, right marks it green and leaves the focus; every click first
// clears the marks of all seven tables. Other events do nothing.
void OnSensorTableClick(int gadget, int eventType);

// "send to ECU" of the upper (795) or lower (829) group: "delay Data", the pairs of the
// group's sensors (the "1" line the low point, the "2" line the high point), the store
// command without the CR run; the group with the boost sensor then recomputes the load
// axes from the new calibration.
void SendSensorGroup(int button);

}  // namespace k29
