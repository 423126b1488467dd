// Every line the program sends to the ECU, and the senders the rest of the program
// calls. Lines end in LF CR; most are followed by a second write of 13 CR bytes (the
// CarriageReturnRun). Nothing waits for an answer and no sender reports a failure: a
// line that cannot be written is lost without a message.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace k29 {

// ---- Framing ------------------------------------------------------------------------
inline constexpr std::string_view EcuLineEnd = "\n\r";
inline constexpr int CarriageReturnRunLength = 13;
inline constexpr std::string_view CarriageReturnRun = "\r\r\r\r\r\r\r\r\r\r\r\r\r";
static_assert(CarriageReturnRun.size() == CarriageReturnRunLength);

// ---- Fixed command lines ----------------------------------------------------------------
enum class EcuCommand {
  PowerMeterOff,     // "PM off"
  K29Ready,          // "K29 ready"
  LiveDataStart,     // "K29 connect"
  LiveDataStop,      // "K29 stop"
  ResetTimer,        // "Reset Timer"
  PowerMeterOn,      // "PM on"
  DelayData,         // "delay Data"
  GetData,           // "get data", asked by the program
  GetDataReply,      // "get data", the receiver's answer to the ECU
  SendAll,           // "send all"
  StoreCal1,         // "Store Cal1" / "Store Cal2" at the end of a full upload
  StoreCal2,
  StoreCal1Sensors,  // the same after a sensor group of the tuning window
  StoreCal2Sensors,
  BackupEeprom,      // "Backup EEP"
  LoadBackupEeprom,  // "Load EEP2"
  CopyMapAToB,       // "copy_A_B"
  ResetVeCorr,       // "Reset ve"
  ResetError,        // "Reset Error"
  SendStatistic,     // "Send Statistic"
  ResetStatistic,    // "Reset Statistic"
  SendErrorList,     // "send ERROR"
  ClearErrorList,    // "clear ERROR"
  ResetFuelCounter,  // "ref"
  ResetDayDistance,  // "rek"
};

struct EcuCommandRow {
  EcuCommand command;
  const char* text;
  bool carriageReturnRun;  // the run of CR bytes follows the line
};
extern const std::array<EcuCommandRow, 25> EcuCommandTable;
const EcuCommandRow& FindEcuCommand(EcuCommand command);

// ---- Catch-up timers --------------------------------------------------------------------
// Millisecond clock at the previous SendEcuValue.
extern int32_t SendClockLast;
// Milliseconds between SendEcuValue calls added up since the ConnectionTimer /
// TuningWindowTimer callback last ran; each callback sets its own to 0 on every tick.
extern int32_t ConnectionCatchUpTimer;
extern int32_t TuningCatchUpTimer;
inline constexpr int32_t ConnectionCatchUpMs = 110;
inline constexpr int32_t TuningCatchUpMs = 120;
// The TuningWindow's warning text, which shows the milliseconds of a catch-up.
inline constexpr int TuningWarningGadget = 409;

// ---- Formatting (each line complete with its LF CR) ---------------------------------------
// A number of at least three digits: "005", "099", "215", "1000". For indexes and text
// positions (not negative).
std::string FormatThreeDigits(int64_t number);
// "" for a negative index, else the three-digit index.
std::string FormatIndexPart(int32_t index);
// "+" or "-" and the magnitude with at least three digits: +000, -007, +1234.
std::string FormatSignedValue(int32_t value);
// At least four digits: 0000, 0700, 12345. A negative value takes the signed form's
// "-" and at least three digits (-005), which fills the same four places.
std::string FormatUnsignedValue(int32_t value);
// Tag, index part, value (signed form when `signedForm` is 1, else unsigned), LF CR.
std::string FormatTaggedValueLine(std::string_view tag, int32_t index, int32_t signedForm,
                                  int32_t value);
// Tag and both values in the unsigned form, LF CR: wc100801500.
std::string FormatValuePairLine(std::string_view tag, int32_t first, int32_t second);
// The lines of a text after its "delay Data": one per character (tag, position,
// character) and a closing one with the next position and no character.
std::vector<std::string> FormatTextParameterLines(std::string_view tag, std::string_view text);
// A command text and LF CR.
std::string FormatCommandLine(std::string_view text);

// ---- Writing -------------------------------------------------------------------------------
// Where the bytes go: by default the ECU port (SerialWrite on EcuPortHandle); tests put a
// sink of their own in its place (to watch the writes, or to stand in for a line).
struct EcuByteSink {
  // Writes all the bytes within the line's time-out; 1 when all went out, else 0.
  int32_t (*write)(std::string_view bytes) = nullptr;
};
extern EcuByteSink EcuOutput;
// Puts the ECU port back as the sink.
void UseEcuPortOutput();

// Writes the bytes as they are to the ECU port (nothing when no port is open). While the
// line is cut (a series broke, see below) a CR goes before bytes that do not begin with
// one, so that the cut part of a line ends there and the new line stands on its own; the
// line counts as cut until such a CR-led write has gone out whole.
void WriteEcuBytes(std::string_view bytes);

// A series of writes that must arrive whole or stop: while a series is open, the first
// write that does not go out whole (the line took no bytes within its time-out, or the
// port went away) breaks it, and every later write of the series is left out. The full
// upload sends in one series, so that the ECU never gets "Store Cal1" or "Store Cal2"
// after a calibration that did not arrive whole, and a blocked line holds the program for
// one write time-out instead of one per line. A series that breaks leaves the line cut;
// a series begun while the line is cut begins with the CR too.
void BeginEcuWriteSeries();
// True when a write of the open series failed (or of the last one, once it has ended).
bool EcuWriteSeriesBroken();
void EndEcuWriteSeries();
// Writes a complete line, then the CarriageReturnRun as a second write.
void SendLineWithRun(std::string_view line);
// Writes the command's line, followed by the run where the command takes one.
void SendEcuCommand(EcuCommand command);

// ---- The senders -----------------------------------------------------------------------------
void SendCarriageReturnRun();
// "K29 connect": the ECU starts its live stream. Ends the silence asked for (the silence
// time-out starts from 0) and arms the rule that marks the ECU connected at its first live
// line. After a series broken by a line that took no bytes, the line goes out in one
// write (a CR that ends a line cut by the blocked write, then the line without its run),
// so a line that still blocks costs one write time-out.
void SendLiveDataStart();
// "K29 stop": the ECU ends its live stream. Disarms the rule above, so lines still on their
// way mark nothing. The link's state is left to the receiver and the ConnectionTimer: the
// silence that follows counts towards a lost link ("disconnect ECU", "Offline",
// shut-down).
void SendLiveDataStop();
// "K29 stop" for a window or an action that sends "K29 connect" itself when it ends (the
// error list, the input simulation, an upload, a loaded or played log and its window):
// the silence until then is asked for and is no lost link.
void SendLiveDataStopUntilRestart();
// The live stream back at the end of a window or step that showed a log or asked the ECU to
// be quiet (Start Log, the end of a playback, the logging windows' end): "K29 connect" when
// the ECU does not count as connected, or when the silence asked of it still stands. An ECU
// that started a read of its own meanwhile counts as connected, but its stream was never
// asked for again: without this its silence would stay asked for, and a later loss unseen.
void RestartLiveStreamIfStopped();
void SendResetTimer();       // "Reset Timer"; the ECU clock's live value becomes 0
void SendPowerMeterOn();     // "PM on"; PowerMeterMode = 1
void SendPowerMeterOff();    // "PM off"; PowerMeterMode = 0
// "PM off" alone, PowerMeterMode left as it is (a new connection; an ECU found still in
// power-meter mode); notes when it went out (PowerMeterOffSentAtMs), as SendPowerMeterOff does.
void SendPowerMeterOffLine();
void SendDelayData();        // "delay Data"
void SendGetDataRequest();   // "get data": asks for a full read
// One TaggedValueLine (index -1 = none; signedForm 1 = signed, else unsigned), then the
// catch-up step: runs the ConnectionTimer and TuningWindowTimer callbacks itself when
// more than 110 / 120 ms of sends went by without them. Counts one line.
void SendEcuValue(std::string_view tag, int32_t index, int32_t signedForm, int32_t value);
// One ValuePairLine. Counts one line; no catch-up step.
void SendEcuValuePair(std::string_view tag, int32_t first, int32_t second);
// "delay Data", then the text one character per line and the closing line, each with
// its run. Counts one line for the whole text.
void SendEcuText(std::string_view tag, std::string_view text);

}  // namespace k29
