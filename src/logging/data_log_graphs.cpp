// The traces of the data logging window; see data_log_graphs.h.
#include "logging/data_log_graphs.h"

#include "logging/chart_backgrounds.h"
#include "logging/logging_state.h"
#include "platform/ui.h"

namespace k29 {

int32_t logSpanFactor = 2;
std::array<int32_t, kLogSlotCount + 1> logTraceLastValue{};

namespace {

// Field f, counted from 0, holds slots f * 4 + 1 to f * 4 + 4.
constexpr int kSlotsPerField = kLogSlotCount / kDataLogGraphFields;
constexpr int64_t kBottomRow = 105;
constexpr int64_t kRowSpan = 100;

void VerticalLine(int64_t x, uint32_t colour) {
  plat::DrawLine(x, 0, x, kDataLogGraphHeight, colour);
}

void ShowGraphs() {
  for (int f = 0; f < kDataLogGraphFields; ++f) {
    // Setting the image shows it; an image already set is shown again as drawn.
    if (plat::GetGadgetState(kDataLogGraphGadgets[f]) != kDataLogGraphImages[f]) {
      plat::SetGadgetState(kDataLogGraphGadgets[f], kDataLogGraphImages[f]);
    } else {
      plat::RefreshImageGadget(kDataLogGraphGadgets[f]);
    }
  }
}

int32_t SlotValue(int slot) {
  const LogChannelRecord* r = logSlots[static_cast<size_t>(slot)];
  return r != nullptr ? r->value : 0;
}

}  // namespace

int64_t DataLogTraceRow(int32_t value, int32_t minValue, int32_t maxValue) {
  const int64_t range = int64_t{maxValue} - minValue;
  if (range <= 0) return kBottomRow;
  // With a range of 0 to 8000, a value of 2000 gives 105 - 2000 * 100 / 8000 = row 80.
  return kBottomRow - (int64_t{value} - minValue) * kRowSpan / range;
}

void ClearDataLogGraphs() {
  for (int f = 0; f < kDataLogGraphFields; ++f) plat::CopyImage(kDataLogFieldImage, kDataLogGraphImages[f]);
  ShowGraphs();
  logGraphX = 0;
}

void DrawDataLogGraphs() {
  const int64_t x = logGraphX;
  // A segment needs a starting point, so the tick at column 0 stores the values without drawing.
  if (logGraphX == 0) {
    for (int k = 1; k <= kLogSlotCount; ++k) logTraceLastValue[static_cast<size_t>(k)] = SlotValue(k);
  } else {
    const int64_t xp = x - logSpanFactor;
    for (int f = 0; f < kDataLogGraphFields; ++f) {
      if (!plat::StartImageDrawing(kDataLogGraphImages[f])) continue;
      // Erasing comes before the segments, which run from xp to x and would otherwise be cut at xp
      // + 1. At x = 10 with a step of 2, columns 12 to 14 turn white, the pen goes to 11 and its
      // old column 9 is cleared.
      VerticalLine(x + 4, kDataLogEraseColour);
      VerticalLine(x + 3, kDataLogEraseColour);
      VerticalLine(x + 2, kDataLogEraseColour);
      VerticalLine(x + 1, kDataLogPenColour);
      VerticalLine(xp + 1, kDataLogEraseColour);
      for (int k = f * kSlotsPerField + 1; k <= (f + 1) * kSlotsPerField; ++k) {
        const LogChannelRecord* r = logSlots[static_cast<size_t>(k)];
        if (DataLoggingSlotOn[static_cast<size_t>(k)] != 1 || r == nullptr) continue;
        int32_t& last = logTraceLastValue[static_cast<size_t>(k)];
        plat::DrawLine(xp, DataLogTraceRow(last, r->minValue, r->maxValue), x,
                       DataLogTraceRow(r->value, r->minValue, r->maxValue), LogSlotTraceColour(k));
        last = r->value;
      }
      plat::StopDrawing();
    }
  }
  logGraphX += logSpanFactor;
  // With a step of 2 the last column drawn is 598; 600 then ends the sweep. The pen's column and
  // columns 0 to 3 are erased for the next one.
  if (logGraphX >= kDataLogGraphWidth || logGraphX <= 0) {
    for (int f = 0; f < kDataLogGraphFields; ++f) {
      if (!plat::StartImageDrawing(kDataLogGraphImages[f])) continue;
      VerticalLine(x + 1, kDataLogEraseColour);
      for (int column = 0; column <= 3; ++column) VerticalLine(column, kDataLogEraseColour);
      plat::StopDrawing();
    }
    // Restarting at the step rather than at 0 puts xp at column 0 on the next tick, so the new
    // sweep's first segment continues from the stored values.
    logGraphX = logSpanFactor > 0 ? logSpanFactor : 2;
  }
  ShowGraphs();
}

}  // namespace k29
