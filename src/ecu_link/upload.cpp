#include "ecu_link/upload.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/calibration.h"
#include "core/calibration_snapshot.h"
#include "core/problem_report.h"
#include "core/map_catalogue.h"
#include "core/window_loop.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "ecu_link/switch_words.h"
#include "platform/ui.h"

namespace k29 {

namespace {

using L = UploadScalarList;
using U = UsbMapForm;

// The scalars in upload order. usb.map writes the same values in the same order, but
// leaves out the two sensor gains and swaps the forms of "kfr" and "kws".
constexpr UploadScalarRow kScalars[] = {
    {"ofc", L::First}, {"mia", L::First}, {"mir", L::First}, {"mrv", L::First},
    {"mal", L::First}, {"mil", L::First}, {"syo", L::First}, {"f1f", L::First},
    {"f1o", L::First}, {"f2f", L::First}, {"f2o", L::First}, {"wio", L::First},
    {"mab", L::First}, {"obt", L::First}, {"mat", L::First}, {"mar", L::First},
    {"cyn", L::First}, {"env", L::First}, {"isz", L::First}, {"iot", L::First},
    {"fpr", L::First}, {"eld", L::First}, {"cth", L::First}, {"mth", L::First},
    {"str", L::First}, {"rsg", L::First, U::LeftOut}, {"ssg", L::First, U::LeftOut},
    {"rhi", L::First},

    {"con", L::Second}, {"dwt", L::Second}, {"igo", L::Second}, {"wlo", L::Second},
    {"wtp", L::Second}, {"icr", L::Second}, {"gcr", L::Second}, {"enl", L::Second},
    {"ene", L::Second}, {"idm", L::Second}, {"fct", L::Second}, {"rfh", L::Second},
    {"rfl", L::Second}, {"ida", L::Second}, {"lcr", L::Second}, {"lcs", L::Second},
    {"lct", L::Second}, {"lca", L::Second}, {"bcr", L::Second}, {"bcs", L::Second},
    {"bct", L::Second}, {"bp1", L::Second}, {"bp2", L::Second}, {"bp3", L::Second},
    {"bp4", L::Second}, {"bp5", L::Second}, {"bp6", L::Second}, {"bts", L::Second},
    {"ivs", L::Second}, {"ivt", L::Second}, {"ima", L::Second}, {"imi", L::Second},
    {"ipm", L::Second}, {"kcp", L::Second}, {"kia", L::Second}, {"itp", L::Second},
    {"lar", L::Second}, {"lat", L::Second}, {"lbs", L::Second}, {"lak", L::Second},
    {"lap", L::Second}, {"las", L::Second}, {"trd", L::Second}, {"tri", L::Second},
    {"trb", L::Second}, {"trp", L::Second}, {"trs", L::Second}, {"ga1", L::Second},
    {"ga2", L::Second}, {"ga3", L::Second}, {"ga4", L::Second}, {"ga5", L::Second},
    {"ga6", L::Second}, {"sps", L::Second}, {"spc", L::Second}, {"atp", L::Second},
    {"arp", L::Second}, {"awt", L::Second}, {"aex", L::Second}, {"ati", L::Second},
    {"ain", L::Second}, {"aig", L::Second}, {"aid", L::Second}, {"ktl", L::Second},
    {"kfr", L::Second, U::Signed}, {"kws", L::Second, U::Unsigned}, {"kwl", L::Second},
    {"tpi", L::Second}, {"mpi", L::Second}, {"in1", L::Second}, {"in2", L::Second},
    {"in3", L::Second}, {"in4", L::Second}, {"in5", L::Second}, {"apl", L::Second},
    {"apf", L::Second}, {"al2", L::Second}, {"af2", L::Second},
};

constexpr std::size_t CountList(L list) {
  std::size_t n = 0;
  for (const auto& row : kScalars) n += row.list == list ? 1 : 0;
  return n;
}
static_assert(CountList(L::First) == kUploadFirstScalarCount);
static_assert(CountList(L::Second) == kUploadSecondScalarCount);

// The seven cell groups: cells per record, the records' ECU codes.
constexpr UploadCellGroup kCellGroups[] = {
    {216, {"inj", "ign", "pwm", "apw", "ap2", "lab"}, 6},
    {18, {"wci", "exi", "wcg", "bcg", "wcb", "abt", "acg"}, 7},
    {72, {"btp"}, 1},
    {5, {"acc", "acx", "acm", "acs"}, 4},
    {10, {"ini", "igi", "ilm"}, 3},
    {12, {"inw", "idr", "aco", "idp", "ips"}, 5},
    {16, {"jwt", "gwt", "iem"}, 3},
};

constexpr std::size_t CountCellLines() {
  std::size_t n = 0;
  for (const auto& g : kCellGroups) n += static_cast<std::size_t>(g.cellCount * g.recordCount);
  return n;
}
static_assert(CountCellLines() == kUploadCellLineCount);

constexpr std::string_view kSensorPairs[] = {
    "wc1", "wc2", "ac1", "ac2", "bc1", "bc2", "ec1", "ec2", "tc1", "tc2", "it1", "it2", "at1", "at2",
};

// The form a scalar takes for `target`: 1 signed, 0 unsigned.
int32_t ScalarForm(const CalibrationMember& member, const UploadScalarRow& row, UploadTarget target) {
  if (target == UploadTarget::UsbMap) {
    if (row.usbMap == U::Signed) return 1;
    if (row.usbMap == U::Unsigned) return 0;
  }
  return member.form == SendForm::Signed ? 1 : 0;
}

// The value a scalar row carries. The four tail members carry the tail a MAP save would
// write (`tail`, from TakeExtendedSetupTail): after a MAP file was loaded below firmware 30
// its values are kept beside the members, and they stand for every member not changed
// since, so the ECU and usb.map receive the file's calibration, not the members' values.
int32_t ScalarLineValue(const CalibrationMember& member, const ExtendedSetupTailValues& tail) {
  const std::span<int32_t* const> tailMembers = ExtendedSetupTailMembers();
  const auto found = std::ranges::find(tailMembers, member.intValue);
  if (member.intValue == nullptr || found == tailMembers.end()) return MemberLineValue(member);
  int32_t written = tail[static_cast<std::size_t>(found - tailMembers.begin())];
  CalibrationMember asWritten = member;
  asWritten.intValue = &written;
  return MemberLineValue(asWritten);
}

// Every row names a member and every group a record; a table that does not is a
// programming error that must not send half a calibration.
const CalibrationMember& MemberOf(std::string_view tag) {
  const CalibrationMember* member = FindMemberByTag(tag);
  if (member == nullptr) std::abort();
  return *member;
}

const RecordDescriptor& RecordOf(std::string_view tag) {
  const RecordDescriptor* record = FindRecordByEcuCode(tag);
  if (record == nullptr) std::abort();
  return *record;
}

// The upload holds the program for seconds on a real port (each line waits for room
// in the driver's queue), and no event is dispatched meanwhile: the send window is
// painted once at the start and whenever the ConnectionTimer callback has changed the
// percentage it shows or moved its bar. The first tick's "0%" replaces the built text
// beside a bar that has not moved yet.
int g_paintedPercent = -1;
std::string g_paintedPercentText;

void ShowSendProgress() {
  if (!plat::IsWindow(EcuSendProgressWindowNo)) return;
  const int percent = plat::GetGadgetState(kSendProgressBar);
  std::string text = plat::GetGadgetText(kSendProgressPercent);
  if (percent == g_paintedPercent && text == g_paintedPercentText) return;
  g_paintedPercent = percent;
  g_paintedPercentText = std::move(text);
  plat::PaintWindowNow(EcuSendProgressWindowNo);
}

void SendValueItems(const std::vector<UploadValueItem>& items) {
  for (const UploadValueItem& item : items) {
    if (EcuWriteSeriesBroken()) return;
    SendEcuValue(item.tag, item.index, item.signedForm, item.value);
    ShowSendProgress();
  }
}

// The upload's lines in their order, up to the first write that did not go out whole:
// after it nothing more is sent, so neither "Store Cal1" nor "Store Cal2" reaches an ECU
// that did not receive the whole calibration.
void SendUploadLines() {
  const auto stopped = [] { return EcuWriteSeriesBroken(); };
  SendEcuCommand(EcuCommand::SendAll);
  if (stopped()) return;
  SendValueItems(UploadScalarItems(UploadScalarList::First, UploadTarget::Ecu));
  if (stopped()) return;
  SendValueItems(UploadCellItems());
  if (stopped()) return;
  SendSwitchWord1();
  SendSwitchWord2();
  SendSwitchWord3();
  if (stopped()) return;
  SendValueItems(UploadScalarItems(UploadScalarList::Second, UploadTarget::Ecu));
  for (const UploadPairItem& pair : UploadSensorPairItems()) {
    if (stopped()) return;
    SendEcuValuePair(pair.tag, pair.first, pair.second);
    ShowSendProgress();
  }
  if (stopped()) return;
  SendEcuCommand(EcuCommand::StoreCal1);
  SendEcuCommand(EcuCommand::StoreCal2);
  SendEcuText("cad", carName);
  SendEcuText("mad", mapFileName);
  SendEcuText("mda", mapDate);
  SendEcuText("mti", mapTime);
}

// The user is told that the calibration did not reach the ECU (the box the upload shows
// without a port), and standard error names the port and the reason.
void ReportUploadCutOff() {
  std::string port = "COM" + std::to_string(ComPortNumber);
  if (const std::string* mode = FindComPortString(ComPortNumber, EcuBaudRate)) {
    const std::string path = SerialDevicePath(SerialModeDeviceName(*mode));
    if (!path.empty()) port += " (" + path + ")";
  }
  ReportProblem("COM_Port Error", port,
                EcuPortIsOpen() ? "upload stopped: the line took no bytes within the write time-out"
                                : "upload stopped: the device went away");
  plat::MessageBox("Error", "COM_Port Error", plat::BoxOk);
}

}  // namespace

std::span<const UploadScalarRow> UploadScalarTable() { return kScalars; }
std::span<const UploadCellGroup> UploadCellGroups() { return kCellGroups; }
std::span<const std::string_view> UploadSensorPairTags() { return kSensorPairs; }

std::vector<UploadValueItem> UploadScalarItems(UploadScalarList list, UploadTarget target) {
  ExtendedSetupTailValues tail{};
  TakeExtendedSetupTail(tail);
  std::vector<UploadValueItem> items;
  for (const UploadScalarRow& row : kScalars) {
    if (row.list != list) continue;
    if (target == UploadTarget::UsbMap && row.usbMap == U::LeftOut) continue;
    const CalibrationMember& member = MemberOf(row.tag);
    items.push_back({row.tag, -1, ScalarForm(member, row, target), ScalarLineValue(member, tail)});
  }
  return items;
}

std::vector<UploadValueItem> UploadCellItems() {
  std::vector<UploadValueItem> items;
  items.reserve(kUploadCellLineCount);
  for (const UploadCellGroup& group : kCellGroups) {
    for (int32_t index = 0; index < group.cellCount; ++index) {
      for (int32_t r = 0; r < group.recordCount; ++r) {
        const std::string_view tag = group.tags[static_cast<std::size_t>(r)];
        const RecordDescriptor& record = RecordOf(tag);
        const int32_t cell = RecordValues(record)[static_cast<std::size_t>(index)];
        // The idle rpm curve travels in tens of rpm (integer division).
        const int32_t scale = record.lineScale > 0 ? record.lineScale : 1;
        items.push_back({tag, index, 1, cell / scale});
      }
    }
  }
  return items;
}

std::vector<UploadPairItem> UploadSensorPairItems() {
  std::vector<UploadPairItem> items;
  items.reserve(std::size(kSensorPairs));
  for (const std::string_view tag : kSensorPairs) {
    const RecordDescriptor* record = FindSensorByPairTag(tag);
    if (record == nullptr || record->map == nullptr) std::abort();
    const MapTable& sensor = *record->map;
    if (tag.back() == '1') items.push_back({tag, SensorLowValue(sensor), SensorLowMv(sensor)});
    else items.push_back({tag, SensorHighValue(sensor), SensorHighMv(sensor)});
  }
  return items;
}

intptr_t OpenEcuSendProgressWindow() {
  return OpenProgressWindow(EcuSendProgressWindowNo, "  Send to ECU", plat::WindowNoSystemMenu, kSendProgressBar,
                            "Send Data");
}

void UploadAllToEcu(int window) {
  // Lines written to no port would be lost while the window reported a finished
  // upload; the user is told instead and nothing starts.
  if (EcuPortHandle == 0) {
    plat::MessageBox("Error", "COM_Port Error", plat::BoxOk);
    return;
  }
  // An upload is already sending (reached again from inside one of its callbacks).
  if (FullWriteRunning == 1 && FullWriteDone == 0) return;

  CurrentWindow = window;
  FullWriteDone = 0;
  ProgressCount = 0;
  OpenEcuSendProgressWindow();
  FullWriteRunning = 1;
  plat::SetGadgetText(kSendProgressState, EcuConnected == 1 ? "ECU connect" : "ECU not connect");
  plat::SetGadgetText(kSendProgressTitle, "Send Data");
  g_paintedPercent = -1;
  g_paintedPercentText.clear();
  ShowSendProgress();

  // One series: the first line that does not go out whole stops the upload there.
  BeginEcuWriteSeries();
  SendUploadLines();
  const bool cutOff = EcuWriteSeriesBroken();
  EndEcuWriteSeries();

  FullWriteDone = 1;
  if (cutOff) ReportUploadCutOff();
}

}  // namespace k29
