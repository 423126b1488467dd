// The lines by which the ECU hands over its calibration (during a full read, and single
// values at other times): parameter lines, the four texts, map and curve cells, the MAF
// curve ("ldc"), sensor calibration pairs, switch words, the firmware line and the serial
// number. Every value goes straight into the Calibration or its map record; nothing is
// range-checked or marked as changed.
//
// The parameter lines are the members of the Calibration's member table that have a tag.
// The table does not say which of them count for the progress of a full read or which
// have a fixed length; those facts, and the tags the receiver accepts without a member,
// are kept here by tag.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "ecu_link/receiver.h"

namespace k29 {

// Every calibration line kind, for the receiver's dispatch.
std::span<const LineHandler> CalibrationLineHandlers();

// 1 once the ECU has sent all ten points of the MAF curve in this run (files and logs
// never set it): only then may the MAF window send the curve back.
extern int32_t MafCurveReceived;
// Forgets the points received so far (MafCurveReceived 0).
void ResetMafCurveReceived();

// Whether a parameter line of this tag adds 1 to ProgressCount (false for unknown tags).
bool ParameterLineCounts(std::string_view tag);

// The launcher's engine label, set from the firmware line, and its text until one came.
inline constexpr int kEngineLabelGadget = 44;
inline constexpr const char* kEngineLabelFirstText = "For Audi S2/S4 ABY Engine";

// Receives the emergency boost limit of every "mab" line for the alarm limit of the boost
// and target-boost bars; set by the live displays, which own those records.
extern void (*ApplyBoostLimitToBarsHook)(int32_t kpa);

}  // namespace k29
