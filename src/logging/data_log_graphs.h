// The traces of the data logging window: sixteen log slots drawn into four graph fields
// (images 2776-2779, 600 x 110, four slots each), one short segment per slot and tick,
// a red pen line running ahead and a few white columns erasing the sweep before.
#pragma once

#include "logging/logging_state.h"

#include <array>
#include <cstdint>

#include "logging/log_channels.h"

namespace k29 {

inline constexpr int kDataLogGraphFields = 4;
inline constexpr int kDataLogGraphWidth = 600;
inline constexpr int kDataLogGraphHeight = 110;
// The field images, field 1 first, and the image gadgets that show them.
inline constexpr int kDataLogGraphImages[kDataLogGraphFields] = {2776, 2777, 2778, 2779};
inline constexpr int kDataLogGraphGadgets[kDataLogGraphFields] = {1627, 1590, 1591, 1646};

inline constexpr uint32_t kDataLogEraseColour = 0xFFFFFF;
inline constexpr uint32_t kDataLogPenColour = 0x0000FF;

// Pixels the traces advance per tick: 2 ("15 sec" a sweep) or 4 ("30 sec").
extern int32_t logSpanFactor;
// logGraphX (logging_state.h): the column the traces reach this tick; 0 starts a new sweep.
// Per slot (1..16), the value its trace ended at on the tick before.
extern std::array<int32_t, kLogSlotCount + 1> logTraceLastValue;

// The row of `value` on a channel's chart: minValue at row 105, maxValue at row 5,
// linearly between with the quotient truncated toward zero; values outside the range lie
// beyond those rows. 64-bit, so no stored value can overflow it. A range of width 0 or
// below (never in the catalogue) puts every value on the bottom row.
int64_t DataLogTraceRow(int32_t value, int32_t minValue, int32_t maxValue);

// Copies the blank field (image 2775) into the four field images, shows them and starts a
// new sweep.
void ClearDataLogGraphs();

// One tick of the traces: the first tick of a sweep only takes the slots' values; every
// later one erases ahead, moves the pen and draws one segment per slot whose trace is on
// (DataLoggingSlotOn). At the right edge the sweep starts again at the left, erasing the
// first columns. Then the four images are shown.
void DrawDataLogGraphs();

}  // namespace k29
