// The moving parts of a round gauge drawn over its face on every tick: the main
// needle, the red peak needle, the green second needle, the centre dot and the value
// texts. Two routes draw the same picture: straight over the image gadget that shows
// the face (slow machines), or into a copy of the face in image 4000 that the gadget
// then shows. Used by the tuning window and the live windows alike.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace k29 {

struct GaugeRecord;

inline constexpr int kGaugeScratchImage = 4000;   // GaugeScratchImage
inline constexpr int kPeakHoldTicks = 20;

inline constexpr uint32_t kMainNeedleColour = 0x0080FF;     // orange
inline constexpr uint32_t kPeakNeedleColour = 0x0000FF;     // red
inline constexpr uint32_t kSecondNeedleColour = 0x008000;   // green

// Draws over the face shown again in the gadget, centre (size, size) in gadget
// coordinates; the window argument names the gadget's window. Advances the peak (holds it
// while HeldGaugePeaks is active).
void DrawDialGaugeOnWindow(int gadget, int window, GaugeRecord& record);
// Copies the face into image 4000, draws there and shows image 4000 in the gadget.
// Advances the peak (holds it while HeldGaugePeaks is active).
void DrawDialGaugeOnImage(int gadget, GaugeRecord& record);

// ---- The arithmetic of the needles ------------------------------------------------------
// Whole degrees from straight down, clockwise: minValue at 45, maxValue at 315, values
// beyond either end pinned there; a scale without range (maxValue = minValue) gives 45.
int32_t GaugeAngle(int32_t value, int32_t minValue, int32_t maxValue);

struct NeedlePoint {
  int x = 0;
  int y = 0;
};
// The outer end of a needle of `length` pixels at `angle` degrees around (cx, cy), from
// the SinTable, each coordinate rounded to the nearest integer, halves to even.
NeedlePoint NeedleEnd(int cx, int cy, int32_t length, int32_t angle);

// Value text by decimals: 0 the whole value, 1 tenths, 2 hundredths; any other number
// gives no text ("").
std::string GaugeValueText(int32_t value, int32_t decimals);

// One drawing's step of the peak hold: a value above the held peak becomes the peak
// and is held for 20 drawings; with the short hold the held count then runs down, and
// after it each drawing keeps 92 % of the peak. Returns the peak to draw this time
// (before the decay).
int32_t AdvancePeak(int32_t value, int32_t shortHold, int32_t& peakValue, int32_t& peakHoldCounter);
// A drawing's step while the values stand still: a value above the held peak becomes the
// peak, held for 20 drawings, as in AdvancePeak; the hold count and the decay wait. Returns
// the peak to draw.
int32_t HoldPeak(int32_t value, int32_t& peakValue, int32_t& peakHoldCounter);

// While a paused playback holds its values the windows go on drawing them, and a peak must
// neither run down its hold nor decay while nothing moves: the drawings made while an object
// of this class stands (with `hold` true) hold every peak (HoldPeak) in place of advancing
// it. The log session engine makes one around each drawing of a paused playback that shows
// no newly played record, so a single step advances the peak once, as a played tick does.
class HeldGaugePeaks {
 public:
  explicit HeldGaugePeaks(bool hold);
  ~HeldGaugePeaks();
  HeldGaugePeaks(const HeldGaugePeaks&) = delete;
  HeldGaugePeaks& operator=(const HeldGaugePeaks&) = delete;
  // Whether the drawings made now hold the peaks.
  static bool Active();

 private:
  bool outer_;
};

// What one drawing shows, worked out from a record.
struct GaugeNeedles {
  int size = 0;
  int32_t needleLength = 0;
  int32_t mainAngle = 45;
  bool peakShown = false;
  int32_t peakAngle = 45;
  bool secondShown = false;
  int32_t secondAngle = 45;
  std::string valueText;   // "" for none
  bool textUp = false;     // the value text sits 13 pixels higher
  std::string extraText;   // the second line under it; "" for none
  bool operator==(const GaugeNeedles&) const = default;
};
// Draws the texts, the needles and the centre dot around (cx, cy) on the current
// drawing output, in the drawing order: texts, main, peak, second needle, centre dot.
void DrawGaugeNeedles(const GaugeNeedles& needles, int cx, int cy);

// The gauges one window's timer keeps drawn. Every call advances the record's held peak
// as a drawing does (or holds it, see HeldGaugePeaks); the gauge is drawn again only when
// its gadget now shows another record, the route changed, its face was drawn anew, anything
// the needles and texts show changed since it was drawn there, or the gadget no longer shows
// that drawing's image; otherwise the gadget keeps the picture it shows.
class DrawnGauges {
 public:
  void DrawOnWindow(int gadget, int window, GaugeRecord& record);
  void DrawOnImage(int gadget, GaugeRecord& record);
  // Forget every gauge drawn, so the next call draws each one.
  void Forget() { drawn_.clear(); }

 private:
  struct Drawn {
    const GaugeRecord* record = nullptr;
    bool onWindow = false;
    int32_t faceImage = 0;
    uint64_t faceDrawing = 0;
    GaugeNeedles needles;
  };
  bool Unchanged(int gadget, const GaugeRecord& record, bool onWindow, const GaugeNeedles& needles) const;
  void Remember(int gadget, const GaugeRecord& record, bool onWindow, bool drawn, GaugeNeedles needles);
  std::unordered_map<int, Drawn> drawn_;
};

}  // namespace k29
