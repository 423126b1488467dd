#include "ecu_link/receiver.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <vector>

#include "core/number_reader.h"
#include "core/window_loop.h"
#include "ecu_link/calibration_lines.h"
#include "ecu_link/ecu_clock_restart.h"
#include "ecu_link/full_read_backup.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_lines.h"
#include "ecu_link/power_mode_lines.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "ecu_link/statistics_lines.h"
#include "live/live_state.h"
#include "logging/logging_state.h"
#include "platform/host.h"
#include "platform/ui.h"
#include "tuning/tuning_state.h"

namespace k29 {

std::string EcuLineBuffer;
void (*RunEcuLoadProgressWindowHook)(int returnWindow) = nullptr;

namespace {

int32_t PortInputCount() { return SerialInputCount(EcuPortHandle); }
int32_t PortRead(uint8_t* buffer, int32_t count) { return SerialRead(EcuPortHandle, buffer, count); }

// Bytes taken from the source and not yet assembled. Program-wide rather than local to a
// call: a line may run a nested window loop whose timer ticks receive the following bytes,
// and they must take them in order after whatever the outer call had already read.
struct PendingInput {
  std::array<uint8_t, 256> bytes{};
  int32_t next = 0;
  int32_t end = 0;
  int32_t Left() const { return end - next; }
};
PendingInput Pending;

// The rest of a line beyond kMaxEcuLineLength is being dropped.
bool LineTooLong = false;

// Every byte taken from the source, by every call: an outer call counts what the calls
// inside the window it opened took as well.
uint64_t BytesTaken = 0;

// The retry question and the load window this receiver opened are shown: the timer
// ticks inside them run the receiver again, and an ECU repeating the same lines must not
// open the same kind of question or window inside the one already shown.
bool RetryQuestionShown = false;
bool OwnLoadWindowRunning = false;

// ---- Status replies -------------------------------------------------------------------------

// "get data" LF CR, written directly (no run of CR bytes).
void WriteGetDataReply() { SendEcuCommand(EcuCommand::GetDataReply); }

void OnReady() { PlayChime(); }

// An ECU that announces itself has started again and streams on its own: whatever
// silence the program asked of it before is over, and its silence counts from now on
// (the window that asked for it sends no "K29 connect" to an ECU that is connected).
void MarkAnnounced() {
  EcuConnected = 1;
  LiveStreamStopped = 0;
}

void MarkStarted(int32_t hasClock) {
  PlayChime();
  MarkAnnounced();
  WaitingForEcu = 1;
  EcuHasClock = hasClock;
}
void OnStart() { MarkStarted(0); }
void OnRtcStart() { MarkStarted(1); }

void MarkOnAndRequestRead(int32_t hasClock) {
  WriteGetDataReply();
  MarkAnnounced();
  WaitingForEcu = 1;
  PlayChime();
  EcuHasClock = hasClock;
}
void OnOn() { MarkOnAndRequestRead(0); }
void OnRtcOn() { MarkOnAndRequestRead(1); }

void OnSendStart() {
  TransferErrorCount = 0;
  if (ChimePlayed == 0) plat::PlaySound(ChimeSound);
  // The values before this read are kept until "send all" (a read still running is
  // given up first).
  BeginFullRead();
  if (EcuLoadWindowOpen != 0) return;
  // The ECU starts a full read that no load window awaits: the same resets as a
  // connection started by the program, then the window of its own.
  ResetForFullRead();
  if (OwnLoadWindowRunning) {
    // The window opened for the previous read has not yet seen that read end: it goes
    // on and shows this one, instead of a second window inside it.
    EcuLoadWindowOpen = 1;
    return;
  }
  if (RunEcuLoadProgressWindowHook == nullptr) return;
  OwnLoadWindowRunning = true;
  RunEcuLoadProgressWindowHook(CurrentWindow);
  OwnLoadWindowRunning = false;
}

void AskRetry() {
  const int answer = plat::MessageBox(std::to_string(TransferErrorCount) + " COM-Error",
                                      "Data Transfer Error, try again ?", plat::BoxYesNoCancel);
  if (answer == plat::AnswerYes) {
    TransferErrorCount = 0;
    SendGetDataRequest();
  } else if (answer == plat::AnswerNo) {
    plat::MessageBox("Error", "Data Transfer work not correct, do not send Data to ECU",
                     plat::BoxOk);
  }
}

// The end of a read leaves a silence asked for as it stands: the reads the program asks for
// ended it where they began (a new connection, the "K29 on" forms, the reconnect rule), and
// a read the ECU starts on its own says nothing of whether it took "K29 stop", so the quiet
// a playback asked for stays no lost link.
void OnSendAll() {
  plat::PlaySound(ChimeSound);
  FullReadComplete = 1;
  SetupReloadRequest = 1;
  ChimePlayed = 1;
  EcuConnected = 1;
  CompleteFullRead();
  // One question at a time: it acts on the errors counted when it is answered.
  if (TransferErrorCount > 0 && !RetryQuestionShown) {
    RetryQuestionShown = true;
    AskRetry();
    RetryQuestionShown = false;
  }
}

struct StatusReply {
  std::string_view text;
  void (*effect)();
};
// In the order they are looked for: the first whose text stands in the line wins.
constexpr StatusReply kStatusReplies[] = {
    {"K29 ready", OnReady},   {"K29 start", OnStart},     {"K29_RTC start", OnRtcStart},
    {"K29 on", OnOn},         {"K29_RTC on", OnRtcOn},    {"send start", OnSendStart},
    {"send all", OnSendAll},
};

bool DispatchStatusReply(std::string_view line) {
  // Every reply text holds one of these two; most lines hold neither.
  if (line.find("K29") == std::string_view::npos && line.find("send ") == std::string_view::npos) {
    return false;
  }
  for (const StatusReply& reply : kStatusReplies) {
    if (line.find(reply.text) != std::string_view::npos) {
      reply.effect();
      return true;
    }
  }
  return false;
}

// The link was lost and a line arrives: the link is heard again (the one rule of both
// receivers: connected, the silence asked of the ECU over, sound 1), and a new full read is
// asked for, since the ECU may have restarted meanwhile. True when the rule took the line.
bool ApplyReconnectRule() {
  if (!MarkLinkHeardAgain()) return false;
  WriteGetDataReply();
  WaitingForEcu = 1;
  ReconnectPending = 0;
  return true;
}

// A whole power-mode line reaches the normal receiver, which runs only while the program is not
// in power-meter mode: the ECU did not take the last "PM off" (it went out on a line that was
// down, say) and sends those lines in place of its live stream, which nothing would ever
// bring back. It is told again, before a read the same line may ask for. The lines it sent
// before it took a "PM off" may still arrive for a while: only one heard later is a sign. The
// clock wraps: a difference that comes out negative lies 2^31 ms or more back, long ago.
void LeaveStrayPowerMeterMode(std::string_view line) {
  if (!IsWholePowerModeLine(line)) return;
  const int32_t sinceOff = ClockMsBetween(PowerMeterOffSentAtMs, plat::ClockRead());
  if (sinceOff >= 0 && sinceOff <= kPowerMeterOffSettleMs) return;
  SendPowerMeterOffLine();
}

void ApplyLinkLostRule() {
  if (MarkLinkLostAfterSilence()) {
    // A read cut off by the lost link leaves the calibration as it was before it.
    AbandonFullRead();
    // The load window of that read would wait for good, and its loop takes no key: it
    // ends as its close box ends it, and the window it came from takes the keys again
    // (F3 reconnects; an ECU that talks again gets a new read by the reconnect rule).
    EcuLoadWindowOpen = 0;
  }
}

// After "K29 connect", the first live line of the restarted stream marks the ECU
// connected again: the logging windows cleared EcuConnected for a loaded or played log,
// and nothing else would set it while the link stays up. Only while nothing is recorded,
// played or paused (a playback advances only while the ECU is not connected) and the
// link was not lost (that one gets a new full read). The silence asked for ended with that
// "K29 connect" (a stop after it disarms this rule).
void ApplyLiveStreamRestart() {
  if (LiveStreamRestartArmed != 1 || EcuConnected != 0 || ReconnectPending != 0) return;
  if (LoggingActive != 0 || PlaybackRunning != 0 || PlaybackPaused != 0) return;
  EcuConnected = 1;
  LiveStreamRestartArmed = 0;
}

bool IsLiveLine(const LineHandler* handler) {
  const std::span<const LineHandler> live = LiveLineHandlers();
  const std::less<const LineHandler*> before;
  return handler != nullptr && !before(handler, live.data()) && before(handler, live.data() + live.size());
}

// ---- The dispatch table ----------------------------------------------------------------------
// Open addressing over the three tag bytes; built once from the tables of the line kinds.
constexpr std::size_t kDispatchSlots = 1024;  // a power of two, well above the tag count

constexpr uint32_t TagKey(std::string_view tag) {
  return static_cast<uint32_t>(static_cast<uint8_t>(tag[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(tag[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(tag[2])) << 16 | 1u << 24;
}

constexpr std::size_t SlotOf(uint32_t key) {
  return static_cast<std::size_t>((key * 2654435761u) >> 22) & (kDispatchSlots - 1);
}

struct DispatchTable {
  std::array<uint32_t, kDispatchSlots> keys{};  // 0 = empty slot
  std::array<const LineHandler*, kDispatchSlots> handlers{};
  std::size_t count = 0;

  void Add(const LineHandler& handler) {
    if (handler.prefix.size() < 3 || count + 1 >= kDispatchSlots / 2) return;
    const uint32_t key = TagKey(handler.prefix);
    for (std::size_t slot = SlotOf(key);; slot = (slot + 1) & (kDispatchSlots - 1)) {
      if (keys[slot] == key) return;  // the first kind of a tag wins
      if (keys[slot] == 0) {
        keys[slot] = key;
        handlers[slot] = &handler;
        ++count;
        return;
      }
    }
  }

  const LineHandler* Find(std::string_view line) const {
    if (line.size() < 3) return nullptr;
    const uint32_t key = TagKey(line);
    for (std::size_t slot = SlotOf(key); keys[slot] != 0;
         slot = (slot + 1) & (kDispatchSlots - 1)) {
      if (keys[slot] == key) return handlers[slot];
    }
    return nullptr;
  }
};

const DispatchTable& Dispatch() {
  static const DispatchTable table = [] {
    DispatchTable t;
    for (const LineHandler& h : StatisticsLineHandlers()) t.Add(h);
    for (const LineHandler& h : LiveLineHandlers()) t.Add(h);
    for (const LineHandler& h : CalibrationLineHandlers()) t.Add(h);
    return t;
  }();
  return table;
}

// ---- Byte assembly ------------------------------------------------------------------------------

void EndOfLine() {
  if (LineTooLong) {
    LineTooLong = false;
    EcuLineBuffer.clear();
    CountOne(TransferErrorCount);
    return;
  }
  const std::size_t size = EcuLineBuffer.size();
  if (size > 3) {
    // The line leaves the buffer before it is handled: a nested loop started by the line
    // may receive the next bytes into the buffer, and those stay there for the next line.
    const std::string line = EcuLineBuffer;
    EcuLineBuffer.clear();
    ProcessEcuLine(line);
  } else if (size >= 2) {
    CountOne(TransferErrorCount);
    EcuLineBuffer.clear();
  }
  // 0 or 1 character: nothing; a lone character begins the next line.
}

bool IsLineControl(uint8_t byte) { return byte == '\r' || byte == '\n' || byte == 0; }

// A line end or a NUL byte.
void TakeLineControl(uint8_t byte) {
  if (byte != 0) EndOfLine();  // NUL bytes leave no trace
}

// A run of ordinary characters of the line being assembled.
void TakeCharacters(const uint8_t* bytes, std::size_t count) {
  if (LineTooLong) return;  // the rest of an overlong line
  if (EcuLineBuffer.size() + count > kMaxEcuLineLength) {
    LineTooLong = true;
    EcuLineBuffer.clear();
    return;
  }
  EcuLineBuffer.append(reinterpret_cast<const char*>(bytes), count);
}

int32_t SourceCount() {
  if (EcuInput.inputCount == nullptr) return 0;
  return std::max(EcuInput.inputCount(), 0);
}

}  // namespace

EcuByteSource EcuInput{PortInputCount, PortRead};

void UseEcuPortInput() { EcuInput = EcuByteSource{PortInputCount, PortRead}; }

void ClearEcuLineBuffer() {
  EcuLineBuffer.clear();
  LineTooLong = false;
}

void ResetEcuReceiver() {
  ClearEcuLineBuffer();
  Pending.next = Pending.end = 0;
  LiveClockRestart.End();
  CompleteFullRead();  // no read runs any more: nothing to put back later
}

const LineHandler* FindLineHandler(std::string_view line) {
  const LineHandler* handler = Dispatch().Find(line);
  if (handler == nullptr || !line.starts_with(handler->prefix)) return nullptr;
  return handler;
}

std::size_t DispatchTagCount() { return Dispatch().count; }

std::string_view ValueText(const LineHandler& handler, std::string_view line) {
  return line.size() > handler.prefix.size() ? line.substr(handler.prefix.size())
                                             : std::string_view();
}

bool AcceptLineLength(std::string_view line, std::size_t length) {
  if (line.size() == length) return true;
  CountOne(TransferErrorCount);
  return false;
}

int32_t FirstField(std::string_view rest, std::size_t n) { return ReadInt32Field(rest, 0, n); }

int32_t LastField(std::string_view rest, std::size_t n) {
  return ReadInt32(rest.size() > n ? rest.substr(rest.size() - n) : rest);
}

int32_t FieldAt(std::string_view rest, std::size_t pos, std::size_t n) {
  return ReadInt32Field(rest, pos, n);
}

void DispatchEcuLine(std::string_view line) {
  const LineHandler* handler = FindLineHandler(line);
  // A free text is the user's: a car named "K29 only" is no status reply.
  const bool freeText = handler != nullptr && handler->freeText;
  if (!freeText && DispatchStatusReply(line)) return;
  LeaveStrayPowerMeterMode(line);
  if (ApplyReconnectRule()) return;
  if (IsLiveLine(handler)) ApplyLiveStreamRestart();
  if (handler != nullptr) handler->handle(*handler, line);
}

void ProcessEcuLine(std::string_view line) {
  LinkSilenceTimer = 0;
  CountOne(ReceivedLineCount);
  if (TerminalEchoOn == 1) {
    EchoTerminalLine(line);
  } else if (ErrorListEchoOn == 1 && line.starts_with(kErrorLinePrefix)) {
    line = ListErrorLine(line);
  }
  NoAnswerTimer = 0;
  DispatchEcuLine(line);
}

void ReceiveEcuLines() {
  const int32_t waitingAtSource = SourceCount();
  if (int64_t{Pending.Left()} + waitingAtSource <= 0) {
    ApplyLinkLostRule();
    return;
  }
  // At most what was waiting now, counted in bytes taken from the source by this call
  // and by the calls inside a window it opens: a sender that never stops cannot hold the
  // GUI thread in the receiver.
  const int64_t budget = std::min<int64_t>(waitingAtSource, kMaxEcuBytesPerCall);
  const uint64_t takenBefore = BytesTaken;
  const auto started = std::chrono::steady_clock::now();
  int failures = 0;
  for (;;) {
    if (Pending.Left() <= 0) {
      const int64_t left = budget - static_cast<int64_t>(BytesTaken - takenBefore);
      const int32_t want = static_cast<int32_t>(std::min<int64_t>(
          {left, SourceCount(), static_cast<int64_t>(Pending.bytes.size())}));
      if (want <= 0 || EcuInput.read == nullptr) break;
      const int32_t got = EcuInput.read(Pending.bytes.data(), want);
      if (got <= 0) {
        // A failed read is tried again only briefly; the bytes wait for the next tick.
        const auto spent = std::chrono::steady_clock::now() - started;
        if (++failures >= kEcuReadAttempts || spent >= std::chrono::milliseconds(kEcuReadRetryMs)) break;
        continue;
      }
      Pending.next = 0;
      Pending.end = std::min(got, want);
      BytesTaken += static_cast<uint64_t>(Pending.end);
    }
    // The ordinary characters up to the next line end go in as one run. The position moves
    // on before a line is handled, since the handling may receive the following bytes itself.
    const uint8_t* bytes = Pending.bytes.data() + Pending.next;
    const int32_t available = Pending.Left();
    int32_t run = 0;
    while (run < available && !IsLineControl(bytes[run])) ++run;
    if (run > 0) {
      Pending.next += run;
      TakeCharacters(bytes, static_cast<std::size_t>(run));
    } else {
      ++Pending.next;
      TakeLineControl(bytes[0]);
    }
  }
}

uint64_t EcuBytesTaken() { return BytesTaken; }

}  // namespace k29
