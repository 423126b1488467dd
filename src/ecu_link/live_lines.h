// The live value lines the ECU streams while it is connected: short fixed-width lines of
// a tag and one, two or five numeric fields, stored as received (raw units) into the
// LiveValues. Two-field, combined and five-field lines have one exact length each; a line
// of another length is counted in TransferErrorCount and changes nothing. None of them
// counts for the progress of a full read.
#pragma once

#include <span>

#include "ecu_link/receiver.h"

namespace k29 {

// Every live line kind, for the receiver's dispatch.
std::span<const LineHandler> LiveLineHandlers();

// gearSpeed (0.1 km/h) from engineRpm and the ratio of gear 1..5, the final drive and the
// tyre circumference, in 32-bit float arithmetic; 0 in any other gear. Run after every
// accepted "r01" line, by the input simulation and by log playback.
void ComputeVehicleSpeed();

}  // namespace k29
