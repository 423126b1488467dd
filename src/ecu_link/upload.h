// The full upload of the calibration to the ECU (the FullWrite), behind the
// EcuSendProgressWindow, and the order in which the calibration travels: the tables
// below drive both the upload and the usb.map export (ecu_link/usb_map.h).
//
// Upload order: "send all"; the 28 scalars of the first list; every cell of the 29
// uploadable maps and curves in seven interleaved groups; the three SwitchWords; the 78
// scalars of the second list; the 14 sensor pairs; "Store Cal1"; "Store Cal2"; the texts
// "cad", "mad", "mda", "mti". No answer is awaited. The window has no loop of its own:
// the ConnectionTimer callback (which SendEcuValue runs itself during the upload) shows
// the progress, and its first tick after the last line closes the window.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace k29 {

// ---- The EcuSendProgressWindow (window 15) ------------------------------------------
inline constexpr int kSendProgressBar = 1871;
inline constexpr int kSendProgressTitle = 1872;
inline constexpr int kSendProgressPercent = 1873;
inline constexpr int kSendProgressState = 1874;

// Builds the window hidden, then shows it; non-zero when it was created.
intptr_t OpenEcuSendProgressWindow();

// ---- The scalars of the upload ---------------------------------------------------------
// The list a scalar travels in: before the maps, or after the SwitchWords.
enum class UploadScalarList : uint8_t { First, Second };

// How usb.map writes a scalar: in the upload's form (the member table's SendForm), in
// the other form, or not at all.
enum class UsbMapForm : uint8_t { AsUpload, Signed, Unsigned, LeftOut };

// One scalar of the upload, in upload order. The member, its value on the line (with
// its scaling, "mrv" = rpm / 10) and its form come from the member table
// (FindMemberByTag).
struct UploadScalarRow {
  std::string_view tag;
  UploadScalarList list = UploadScalarList::First;
  UsbMapForm usbMap = UsbMapForm::AsUpload;
};
inline constexpr std::size_t kUploadFirstScalarCount = 28;
inline constexpr std::size_t kUploadSecondScalarCount = 78;
std::span<const UploadScalarRow> UploadScalarTable();

// ---- The cells of the upload -----------------------------------------------------------
// One group of records whose cells are sent interleaved: index 0 of every record in
// order, then index 1, and so on. The tags are the records' ECU codes.
struct UploadCellGroup {
  int32_t cellCount = 0;
  std::array<std::string_view, 7> tags{};
  int32_t recordCount = 0;
};
inline constexpr std::size_t kUploadCellLineCount = 1652;
std::span<const UploadCellGroup> UploadCellGroups();

// ---- The sensor pairs --------------------------------------------------------------------
// "wc1", "wc2", "ac1" ... "at2": a tag ending in 1 carries the low point, 2 the high point.
std::span<const std::string_view> UploadSensorPairTags();

// ---- The items as they travel ------------------------------------------------------------
enum class UploadTarget : uint8_t { Ecu, UsbMap };

// One TaggedValueLine (or usb.map value record): tag, index (-1 = none), signed form
// (1) or unsigned form (0), and the value as it travels.
struct UploadValueItem {
  std::string_view tag;
  int32_t index = -1;
  int32_t signedForm = 0;
  int32_t value = 0;
};
// One ValuePairLine (or usb.map pair record).
struct UploadPairItem {
  std::string_view tag;
  int32_t first = 0;
  int32_t second = 0;
};

// The scalars of one list from the current calibration, for the ECU or for usb.map. The
// four ExtendedSetupTail members are taken as a MAP save takes them (TakeExtendedSetupTail):
// a MAP file's tail kept beside them goes out for each member not changed since the load.
std::vector<UploadValueItem> UploadScalarItems(UploadScalarList list, UploadTarget target);
// Every cell line of the seven groups from the current records (signed form; the idle
// rpm curve travels in tens of rpm).
std::vector<UploadValueItem> UploadCellItems();
// The 14 sensor pairs from the current SensorCalibrations.
std::vector<UploadPairItem> UploadSensorPairItems();

// ---- The upload --------------------------------------------------------------------------
// Lines the upload counts in ProgressCount: scalars, cells, SwitchWords, pairs, texts.
inline constexpr int32_t kUploadProgressLines = 28 + 1652 + 3 + 78 + 14 + 4;

// Sends the whole calibration with the send progress window; `window` is the caller's
// window, which becomes the CurrentWindow that the ConnectionTimer activates when it
// closes the send window. Without an open port nothing is sent: "COM_Port Error" is
// shown and no window opens. A line that stops taking bytes stops the upload at the first
// write that does not go out whole: nothing more of it is sent (no "Store Cal1" or
// "Store Cal2"), the upload counts as done (the next tick closes the window), standard
// error names the port and "COM_Port Error" is shown.
void UploadAllToEcu(int window);

}  // namespace k29
