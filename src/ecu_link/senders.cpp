#include "ecu_link/senders.h"

#include <cstdlib>
#include <limits>

#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/serial_port.h"
#include "platform/host.h"
#include "platform/ui.h"
#include "tuning/tuning_window_timer.h"

namespace k29 {

const std::array<EcuCommandRow, 25> EcuCommandTable = {{
    {EcuCommand::PowerMeterOff, "PM off", true},
    {EcuCommand::K29Ready, "K29 ready", true},
    {EcuCommand::LiveDataStart, "K29 connect", true},
    {EcuCommand::LiveDataStop, "K29 stop", true},
    {EcuCommand::ResetTimer, "Reset Timer", true},
    {EcuCommand::PowerMeterOn, "PM on", true},
    {EcuCommand::DelayData, "delay Data", true},
    {EcuCommand::GetData, "get data", true},
    {EcuCommand::GetDataReply, "get data", false},
    {EcuCommand::SendAll, "send all", true},
    {EcuCommand::StoreCal1, "Store Cal1", true},
    {EcuCommand::StoreCal2, "Store Cal2", true},
    {EcuCommand::StoreCal1Sensors, "Store Cal1", false},
    {EcuCommand::StoreCal2Sensors, "Store Cal2", false},
    {EcuCommand::BackupEeprom, "Backup EEP", true},
    {EcuCommand::LoadBackupEeprom, "Load EEP2", true},
    {EcuCommand::CopyMapAToB, "copy_A_B", true},
    {EcuCommand::ResetVeCorr, "Reset ve", false},
    {EcuCommand::ResetError, "Reset Error", false},
    {EcuCommand::SendStatistic, "Send Statistic", false},
    {EcuCommand::ResetStatistic, "Reset Statistic", false},
    {EcuCommand::SendErrorList, "send ERROR", true},
    {EcuCommand::ClearErrorList, "clear ERROR", true},
    {EcuCommand::ResetFuelCounter, "ref", false},
    {EcuCommand::ResetDayDistance, "rek", false},
}};

const EcuCommandRow& FindEcuCommand(EcuCommand command) {
  for (const EcuCommandRow& row : EcuCommandTable) {
    if (row.command == command) return row;
  }
  std::abort();  // every enumerator has its row
}

int32_t SendClockLast = 0;
int32_t ConnectionCatchUpTimer = 0;
int32_t TuningCatchUpTimer = 0;

namespace {

std::string PadDigits(int64_t magnitude, size_t width) {
  std::string digits = std::to_string(magnitude);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// The magnitude of any 32-bit value, the most negative one included.
int64_t Magnitude(int32_t value) { return value < 0 ? -int64_t{value} : int64_t{value}; }

// The accumulators only grow while a callback stays away (the TuningWindow closed);
// they stop at the largest value instead of wrapping to a negative one.
int32_t AddMs(int32_t total, int32_t elapsed) {
  const int64_t sum = int64_t{total} + elapsed;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

// Steps 1-4 of a send: measure the time since the last send and run the timer
// callbacks that no timer event can reach while a long series of sends runs.
void CatchUpTimers() {
  const int32_t clock = plat::ClockRead();
  // The clock is a wrapping 32-bit counter; the difference is taken the same way.
  const int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(clock) -
                                               static_cast<uint32_t>(SendClockLast));
  SendClockLast = clock;
  TuningCatchUpTimer = AddMs(TuningCatchUpTimer, elapsed);
  ConnectionCatchUpTimer = AddMs(ConnectionCatchUpTimer, elapsed);
  if (TuningCatchUpTimer > TuningCatchUpMs && TuningWindowOpen == 1) {
    TuningCatchUpTimer = 0;
    plat::SetGadgetText(TuningWarningGadget, std::to_string(elapsed));
    OnTuningWindowTimer();
  }
  if (ConnectionCatchUpTimer > ConnectionCatchUpMs) {
    ConnectionCatchUpTimer = 0;
    OnConnectionTimer();
  }
}

}  // namespace

// ---- Formatting ---------------------------------------------------------------------------

std::string FormatThreeDigits(int64_t number) { return PadDigits(number < 0 ? 0 : number, 3); }

std::string FormatIndexPart(int32_t index) {
  return index < 0 ? std::string() : FormatThreeDigits(index);
}

std::string FormatSignedValue(int32_t value) {
  return (value < 0 ? "-" : "+") + PadDigits(Magnitude(value), 3);
}

std::string FormatUnsignedValue(int32_t value) {
  // "000-5" would reach the ECU for -5 if the padding were applied to the signed
  // text; no reader understands that, while "-005" is what the setup pages send.
  if (value < 0) return "-" + PadDigits(Magnitude(value), 3);
  return PadDigits(value, 4);
}

std::string FormatTaggedValueLine(std::string_view tag, int32_t index, int32_t signedForm,
                                  int32_t value) {
  std::string line(tag);
  line += FormatIndexPart(index);
  line += signedForm == 1 ? FormatSignedValue(value) : FormatUnsignedValue(value);
  line += EcuLineEnd;
  return line;
}

std::string FormatValuePairLine(std::string_view tag, int32_t first, int32_t second) {
  std::string line(tag);
  line += FormatUnsignedValue(first);
  line += FormatUnsignedValue(second);
  line += EcuLineEnd;
  return line;
}

std::vector<std::string> FormatTextParameterLines(std::string_view tag, std::string_view text) {
  std::vector<std::string> lines;
  lines.reserve(text.size() + 1);
  for (size_t p = 0; p <= text.size(); ++p) {
    std::string line(tag);
    line += FormatThreeDigits(static_cast<int64_t>(p));
    if (p < text.size()) line += text[p];
    line += EcuLineEnd;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string FormatCommandLine(std::string_view text) {
  std::string line(text);
  line += EcuLineEnd;
  return line;
}

// ---- Writing -------------------------------------------------------------------------------

namespace {

int32_t PortWrite(std::string_view bytes) { return SerialWrite(EcuPortHandle, bytes); }

struct WriteSeries {
  bool open = false;
  bool broken = false;
};
WriteSeries Series;

// A series broke on a write that did not go out whole, so the ECU may hold the first part
// of a line. The line stays cut until a write that begins with a CR has gone out whole:
// until then every write begins with one, so the next line never follows the cut bytes,
// and "K29 connect" goes out as one write.
bool LineCutAtEcu = false;

}  // namespace

EcuByteSink EcuOutput{PortWrite};

void UseEcuPortOutput() { EcuOutput = EcuByteSink{PortWrite}; }

void WriteEcuBytes(std::string_view bytes) {
  if (Series.open && Series.broken) return;
  std::string led;
  if (LineCutAtEcu && !bytes.starts_with('\r')) {
    led.reserve(bytes.size() + 1);
    led += '\r';
    led += bytes;
    bytes = led;
  }
  const int32_t whole = EcuOutput.write != nullptr ? EcuOutput.write(bytes) : 0;
  // Outside a series no sender looks at the result: a short write loses the rest of the
  // line.
  if (Series.open && whole == 0) Series.broken = true;
  // A CR-led write cut short may have ended the cut line and begun another one: the
  // line stays cut.
  if (LineCutAtEcu && whole == 1) LineCutAtEcu = false;
}

void BeginEcuWriteSeries() { Series = WriteSeries{true, false}; }

bool EcuWriteSeriesBroken() { return Series.broken; }

void EndEcuWriteSeries() {
  if (Series.open && Series.broken) LineCutAtEcu = true;
  Series.open = false;
}

void SendLineWithRun(std::string_view line) {
  WriteEcuBytes(line);
  SendCarriageReturnRun();
}

void SendEcuCommand(EcuCommand command) {
  const EcuCommandRow& row = FindEcuCommand(command);
  WriteEcuBytes(FormatCommandLine(row.text));
  if (row.carriageReturnRun) SendCarriageReturnRun();
}

// ---- The senders -----------------------------------------------------------------------------

void SendCarriageReturnRun() { WriteEcuBytes(CarriageReturnRun); }

void SendLiveDataStart() {
  if (LineCutAtEcu) {
    // One write: a CR that ends whatever part of a line the blocked write left at the ECU,
    // then the line without its run.
    WriteEcuBytes("\r" + FormatCommandLine(FindEcuCommand(EcuCommand::LiveDataStart).text));
  } else {
    SendEcuCommand(EcuCommand::LiveDataStart);
  }
  LiveStreamStopped = 0;
  LinkSilenceTimer = 0;
  LiveStreamRestartArmed = 1;
}

void SendLiveDataStop() {
  SendEcuCommand(EcuCommand::LiveDataStop);
  LiveStreamStopped = 0;
  LiveStreamRestartArmed = 0;
}

void SendLiveDataStopUntilRestart() {
  SendLiveDataStop();
  LiveStreamStopped = 1;
}

void RestartLiveStreamIfStopped() {
  if (EcuConnected == 0 || LiveStreamStopped == 1) SendLiveDataStart();
}

void SendResetTimer() {
  WriteEcuBytes(FormatCommandLine(FindEcuCommand(EcuCommand::ResetTimer).text));
  Live.ecuTimeMs = 0;
  SendCarriageReturnRun();
}

void SendPowerMeterOn() {
  WriteEcuBytes(FormatCommandLine(FindEcuCommand(EcuCommand::PowerMeterOn).text));
  PowerMeterMode = 1;
  SendCarriageReturnRun();
}

void SendPowerMeterOffLine() {
  SendEcuCommand(EcuCommand::PowerMeterOff);
  PowerMeterOffSentAtMs = plat::ClockRead();
}

void SendPowerMeterOff() {
  SendPowerMeterOffLine();
  PowerMeterMode = 0;
}

void SendDelayData() { SendEcuCommand(EcuCommand::DelayData); }

void SendGetDataRequest() { SendEcuCommand(EcuCommand::GetData); }

void SendEcuValue(std::string_view tag, int32_t index, int32_t signedForm, int32_t value) {
  SendLineWithRun(FormatTaggedValueLine(tag, index, signedForm, value));
  CatchUpTimers();
  ++ProgressCount;
}

void SendEcuValuePair(std::string_view tag, int32_t first, int32_t second) {
  SendLineWithRun(FormatValuePairLine(tag, first, second));
  ++ProgressCount;
}

void SendEcuText(std::string_view tag, std::string_view text) {
  SendDelayData();
  for (const std::string& line : FormatTextParameterLines(tag, text)) SendLineWithRun(line);
  ++ProgressCount;
}

}  // namespace k29
