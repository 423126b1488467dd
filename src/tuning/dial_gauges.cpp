/*
 * Draws the moving parts of a round gauge and keeps its held peak. NeedlesOf turns a record into
 * angles and texts and moves the peak on the way, then one of two paint routes puts the result
 * over the face. The free drawing functions paint on every call, while DrawnGauges remembers what
 * each gadget last got and skips a repaint that would change nothing. A flag set by
 * HeldGaugePeaks, shared by all gauges, decides whether the peaks may run down.
 */
#include "tuning/dial_gauges.h"

#include <algorithm>
#include <utility>

#include "core/number_reader.h"
#include "core/program_state.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_faces.h"
#include "platform/ui.h"
#include "tuning/value_text.h"

namespace k29 {

namespace {

// The scale sweeps 270 degrees between these two angles.
constexpr int32_t kScaleStart = 45;
constexpr int32_t kScaleEnd = 315;
constexpr int kMainNeedleWidth = 5;
constexpr int kThinNeedleWidth = 3;
constexpr uint32_t kTextColour = 0x000000;   // the output's default text colour
constexpr uint32_t kCentreColour = 0x000000;

void DrawNeedle(int cx, int cy, int32_t length, int32_t angle, uint32_t colour, int width) {
  const NeedlePoint end = NeedleEnd(cx, cy, length, angle);
  plat::DrawLine(cx, cy, end.x, end.y, colour, width);
}

}  // namespace

int32_t GaugeAngle(int32_t value, int32_t minValue, int32_t maxValue) {
  const int64_t span = static_cast<int64_t>(maxValue) - minValue;
  if (span == 0) return kScaleStart;
  // Worked in 64 bits, since the difference times 270 can exceed 32 bits. On a scale from 0 to
  // 100, the value 50 gives 50 * 270 / 100 + 45 = 180, and 33 gives 89 + 45 = 134 with the
  // fraction dropped.
  const int64_t a = (static_cast<int64_t>(value) - minValue) * (kScaleEnd - kScaleStart) / span + kScaleStart;
  return static_cast<int32_t>(std::clamp<int64_t>(a, kScaleStart, kScaleEnd));
}

NeedlePoint NeedleEnd(int cx, int cy, int32_t length, int32_t angle) {
  // The clamp keeps the table index between 0 and 360, so an angle outside a full turn is pinned
  // and not wrapped.
  const auto d = static_cast<std::size_t>(std::clamp(angle, 0, 360));
  return {SaturatingRound(static_cast<double>(length) * SinTable[d] + cx),
          SaturatingRound(static_cast<double>(length) * CosTable[d] + cy)};
}

std::string GaugeValueText(int32_t value, int32_t decimals) {
  if (decimals < 0 || decimals > 2) return "";
  return ScaledValueText(value, decimals);
}

int32_t HoldPeak(int32_t value, int32_t& peakValue, int32_t& peakHoldCounter) {
  // Only a strictly higher value restarts the hold; one equal to the peak leaves the count
  // running.
  if (peakValue < value) {
    peakValue = value;
    peakHoldCounter = kPeakHoldTicks;
  }
  return peakValue;
}

int32_t AdvancePeak(int32_t value, int32_t shortHold, int32_t& peakValue, int32_t& peakHoldCounter) {
  // The value to draw is taken before the count or the decay moves, so a new peak is seen at full
  // height at least once.
  const int32_t shown = HoldPeak(value, peakValue, peakHoldCounter);
  // Without the short hold the peak stays until a higher value replaces it.
  if (shortHold == 1) {
    if (peakHoldCounter > 0) --peakHoldCounter;
    else peakValue = static_cast<int32_t>(static_cast<int64_t>(peakValue) * 92 / 100);
  }
  return shown;
}

void DrawGaugeNeedles(const GaugeNeedles& n, int cx, int cy) {
  const int half = n.size / 2;
  if (!n.valueText.empty()) {
    // Half the text width is taken off so that the text is centred on the needle axis.
    plat::DrawText(cx - plat::TextWidth(n.valueText) / 2, cy + half - (n.textUp ? 16 : 3), n.valueText, kTextColour);
  }
  if (!n.extraText.empty()) {
    plat::DrawText(cx - plat::TextWidth(n.extraText) / 2, cy + half + 5, n.extraText, kTextColour);
  }
  DrawNeedle(cx, cy, n.needleLength, n.mainAngle, kMainNeedleColour, kMainNeedleWidth);
  // A thin needle at the main needle's angle is left out, as it would be painted over the main one
  // and hide its middle.
  if (n.peakShown && n.peakAngle != n.mainAngle)
    DrawNeedle(cx, cy, n.needleLength, n.peakAngle, kPeakNeedleColour, kThinNeedleWidth);
  if (n.secondShown && n.secondAngle != n.mainAngle)
    DrawNeedle(cx, cy, n.needleLength, n.secondAngle, kSecondNeedleColour, kThinNeedleWidth);
  plat::DrawPixel(cx, cy, kCentreColour);
}

// ---- Peaks held while the values stand still -------------------------------------------------

namespace {
bool peaksHeld = false;
}  // namespace

// The previous state is saved so that these objects can be nested: the inner one decides while it
// lives, and its destructor gives the outer one's choice back. They must end in reverse order of
// creation, as scoped objects do.
HeldGaugePeaks::HeldGaugePeaks(bool hold) : outer_(peaksHeld) { peaksHeld = hold; }

HeldGaugePeaks::~HeldGaugePeaks() { peaksHeld = outer_; }

bool HeldGaugePeaks::Active() { return peaksHeld; }

// ---- The two routes over a GaugeRecord ------------------------------------------------------

namespace {

// Steps 2 to 6 of a drawing: the angles (advancing the held peak, or holding it) and the texts.
GaugeNeedles NeedlesOf(GaugeRecord& r) {
  GaugeNeedles n;
  n.size = r.size;
  n.needleLength = r.needleLength;
  n.mainAngle = GaugeAngle(r.value, r.minValue, r.maxValue);
  if (r.peakEnabled == 1) {
    n.peakShown = true;
    const int32_t peak = HeldGaugePeaks::Active()
                             ? HoldPeak(r.value, r.peakValue, r.peakHoldCounter)
                             : AdvancePeak(r.value, r.peakShortHold, r.peakValue, r.peakHoldCounter);
    n.peakAngle = GaugeAngle(peak, r.minValue, r.maxValue);
  }
  if (r.secondNeedle == 1) {
    n.secondShown = true;
    n.secondAngle = GaugeAngle(r.secondValue, r.minValue, r.maxValue);
  }
  n.valueText = GaugeValueText(r.value, r.decimals);
  n.textUp = r.textUp != 0;
  // The second line needs textUp to be exactly 1, while any non-zero textUp lifts the value text.
  if (r.textUp == 1) n.extraText = GaugeValueText(r.extraValue, r.extraDecimals);
  return n;
}

// The two routes paint needles worked out beforehand; each returns whether it drew.
bool PaintOnWindow(int gadget, const GaugeRecord& record, const GaugeNeedles& needles) {
  // Showing the face again wipes the needles of the last tick.
  plat::SetGadgetState(gadget, record.faceImage);
  // On failure the face has been shown again without needles; the false return lets DrawnGauges
  // try again on the next call.
  if (!plat::StartGadgetDrawing(gadget)) return false;
  DrawGaugeNeedles(needles, record.size, record.size);
  plat::StopDrawing();
  return true;
}

bool PaintOnImage(int gadget, const GaugeRecord& record, const GaugeNeedles& needles) {
  // Drawing on a copy leaves the face image free of needles for the next tick. If either the copy
  // or the start of drawing fails, the gadget keeps what it shows.
  if (!plat::CopyImage(record.faceImage, kGaugeScratchImage) || !plat::StartImageDrawing(kGaugeScratchImage)) {
    return false;
  }
  DrawGaugeNeedles(needles, record.size, record.size);
  plat::StopDrawing();
  // The gadget is given the image only after drawing has stopped, so it gets the finished picture.
  plat::SetGadgetState(gadget, kGaugeScratchImage);
  return true;
}

}  // namespace

// Keeps no memory of earlier drawings, so it repaints on every call and ignores whether the
// painting succeeded.
void DrawDialGaugeOnWindow(int gadget, int /*window*/, GaugeRecord& record) {
  PaintOnWindow(gadget, record, NeedlesOf(record));
}

void DrawDialGaugeOnImage(int gadget, GaugeRecord& record) { PaintOnImage(gadget, record, NeedlesOf(record)); }

bool DrawnGauges::Unchanged(int gadget, const GaugeRecord& record, bool onWindow,
                            const GaugeNeedles& needles) const {
  const auto it = drawn_.find(gadget);
  if (it == drawn_.end()) return false;
  const Drawn& d = it->second;
  const int32_t shown = onWindow ? record.faceImage : kGaugeScratchImage;
  // The stored record pointer is only compared, not followed. The face needs both its image number
  // and the drawing count, because a face can be drawn anew under the same number. The count is
  // not asked for per gauge, so a change in it makes every remembered gauge count as changed.
  return d.record == &record && d.onWindow == onWindow && d.faceImage == record.faceImage &&
         d.faceDrawing == GaugeFaceDrawings() && plat::IsImage(record.faceImage) &&
         plat::GetGadgetState(gadget) == shown && d.needles == needles;
}

void DrawnGauges::Remember(int gadget, const GaugeRecord& record, bool onWindow, bool drawn, GaugeNeedles needles) {
  if (!drawn) {
    // Forgetting a failed drawing makes the next call paint again, even if the needles have not
    // moved since.
    drawn_.erase(gadget);
    return;
  }
  drawn_[gadget] = Drawn{&record, onWindow, record.faceImage, GaugeFaceDrawings(), std::move(needles)};
}

void DrawnGauges::DrawOnWindow(int gadget, int /*window*/, GaugeRecord& record) {
  // The held peak moves on every call (unless the peaks are held), drawn or not.
  GaugeNeedles needles = NeedlesOf(record);
  // The test comes after NeedlesOf, so a moving peak is part of the comparison and by itself
  // causes a repaint while its needle still changes angle.
  if (Unchanged(gadget, record, true, needles)) return;
  const bool drawn = PaintOnWindow(gadget, record, needles);
  // The needles are moved into the memory last, since painting still needs them.
  Remember(gadget, record, true, drawn, std::move(needles));
}

void DrawnGauges::DrawOnImage(int gadget, GaugeRecord& record) {
  // Follows the same order as the window route: work out the needles, compare, paint, remember.
  // The false passed on marks the image route, so a gadget that changes route is painted again.
  GaugeNeedles needles = NeedlesOf(record);
  if (Unchanged(gadget, record, false, needles)) return;
  const bool drawn = PaintOnImage(gadget, record, needles);
  Remember(gadget, record, false, drawn, std::move(needles));
}

}  // namespace k29
