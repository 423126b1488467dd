// A simulated K29 ECU on a pseudo-terminal.
//
// The simulator owns the master side of a pty; the program under test opens the slave path
// (SlavePath()) as its COM port. A thread of the simulator reads what the program writes,
// answers status requests, hands over its whole calibration on "get data", stores the value,
// cell, pair and text lines it receives, and streams live value lines, paced at the real
// line rate of 115200 baud 8N1 (11520 bytes/s) unless told not to. It also answers
// "Send Statistic" / "Reset Statistic" from its operating statistics, "send ERROR" /
// "clear ERROR" from its error list, restarts its fuel count on "ref" and its day distance
// on "rek", and sends power-mode lines between "PM on" and "PM off" instead of the live
// stream.
//
// Every public member is thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ecu-sim/ecu_services.h"

namespace ecusim {

// The answer to "K29 ready".
enum class Reply {
  On,        // "K29 on": the program then asks for a full read
  Start,     // "K29 start": connected without a full read
  RtcOn,     // "K29_RTC on"
  RtcStart,  // "K29_RTC start"
  None,      // no answer
};

// Bytes per second of 115200 baud with 8 data bits, no parity and one stop bit.
inline constexpr int kLineBytesPerSecond = 11520;

struct EcuSimOptions {
  Reply reply = Reply::On;
  // Pace output at kLineBytesPerSecond; off writes as fast as the pty takes it.
  bool paced = true;
  // Stream live lines after a full read, after "K29 connect" and (see below) after a
  // "start" answer, until "K29 stop". Off: never stream.
  bool streamLive = true;
  // Start streaming right after answering "K29 start" / "K29_RTC start".
  bool streamAfterStartReply = true;
  // Every this many milliseconds the stream sends the next kinds of its list in turn, as
  // many as fit in a third of what the line carries in that time (at least one line, at
  // most one of each kind). A short list thus goes out whole every period; the full list
  // takes a few periods. The clock kind "lf1", when listed, goes out in every period
  // besides (before the others, outside the turn).
  int livePeriodMs = 45;
  // Live kinds, in sending order; empty: DefaultLiveKinds() (every kind).
  std::vector<std::string> liveKinds;
  // In power-meter mode: one "pm1" and one "pm2" line every this many milliseconds of the
  // ECU's clock. A simulator held up (a busy machine) sends the samples that fell due
  // meanwhile when it runs again, each with its own time, as fast as the line takes them;
  // those more than a second old are given up.
  int powerPeriodMs = 25;
  // A scripted power run in place of the repeating one: played once from its first sample
  // after every "PM on" and "Reset Timer", one sample (a "pm1" and a "pm2" line) per
  // period, each stamped by the ECU clock at powerScriptStepMs per sample (not wall time).
  std::vector<ScriptedPowerSample> powerScript;
  int powerScriptStepMs = 25;
  // The script's samples go out only when SendPowerScriptSamples asks for them.
  bool powerScriptOnRequest = false;
  // What ends each line the ECU sends.
  std::string lineEnd = "\r\n";
  // Received lines kept (oldest dropped first), and received raw bytes kept.
  size_t receivedLineCap = 100000;
  size_t receivedByteCap = 8u << 20;
  // Called on the simulator's thread (without its lock held) for every received line.
  std::function<void(const std::string&)> onLine;
  // The same for every line the program wrote while the line was down (SetLineDown).
  std::function<void(const std::string&)> onLostLine;
};

class EcuSim {
 public:
  EcuSim();
  ~EcuSim();
  EcuSim(const EcuSim&) = delete;
  EcuSim& operator=(const EcuSim&) = delete;

  // Creates the pty (slave in raw mode) and starts the thread. False when the pty cannot be
  // created or the simulator already runs.
  bool Start(const EcuSimOptions& options = {});
  // Stops the thread and closes the pty. Safe to call twice.
  void Stop();
  bool Running() const;
  // Path of the slave side ("/dev/pts/N"); empty when not running.
  std::string SlavePath() const;
  // True while some process holds the slave side open.
  bool SlaveOpen() const;

  // --- What the program sent -------------------------------------------------------------
  // Every received line, in order, byte for byte, without its line end. Lines end at CR or
  // LF; empty lines (the runs of CR after each line) are not kept. "Store Cal1",
  // "Store Cal2" and "Reset ve" count as complete as soon as their last byte arrives, since
  // the program may send them without a line end.
  std::vector<std::string> ReceivedLines() const;
  // The raw bytes received, line ends included.
  std::string ReceivedBytes() const;
  size_t ReceivedLineCount() const;
  // Empties the line log, the raw byte log and a partly received line.
  void ClearReceived();
  // Waits until a line equal to `text` is in the log (it may already be there).
  bool WaitForLine(const std::string& text, int timeoutMs);
  // Waits until a line starting with `prefix` is in the log.
  bool WaitForLinePrefix(const std::string& prefix, int timeoutMs);
  // Waits until the log holds at least `count` lines.
  bool WaitForLineCount(size_t count, int timeoutMs);

  // --- Sending ---------------------------------------------------------------------------
  // Queues `text` followed by the line end. Goes out even while silent.
  void SendLine(const std::string& text);
  // Queues bytes as they are.
  void SendRaw(const std::string& bytes);
  // Bytes waiting to go out.
  size_t OutputPending() const;
  // Waits until every queued byte was written to the pty.
  bool WaitForOutputDrained(int timeoutMs);
  // Bytes written to the pty since Start.
  uint64_t BytesWritten() const;
  // Queues a whole full read now ("send start" ... "send all"), as on "get data".
  void StartFullRead();
  // Full reads queued since Start.
  int FullReadCount() const;
  // The lines of a full read as it would be sent now (without line ends).
  std::vector<std::string> FullReadLines() const;

  // --- Status and live stream ------------------------------------------------------------
  void SetReply(Reply reply);
  bool Streaming() const;
  void SetStreaming(bool on);
  // Pins the field values of one live kind; the model stops moving them.
  void SetLive(const std::string& tag, std::vector<int32_t> fields);
  void ClearLive(const std::string& tag);
  // The line of one live kind as it would be sent now.
  std::string LiveLine(const std::string& tag) const;
  // Live lines queued since Start.
  uint64_t LiveLinesSent() const;

  // --- Statistics, error list, power-meter mode --------------------------------------------
  // The answer "Send Statistic" would get now (the eight lines, without line ends).
  std::vector<std::string> StatisticLines() const;
  // The answer "send ERROR" would get now, one "err" line per stored error.
  std::vector<std::string> ErrorLines() const;
  // Stores one more error (code 1..8); its time is the ECU clock's now.
  void AddError(int32_t code, int32_t rpm, int32_t rpm132);
  size_t ErrorCount() const;
  // True between "PM on" and "PM off".
  bool PowerMode() const;
  // Power-mode lines queued since Start.
  uint64_t PowerLinesSent() const;
  // With powerScriptOnRequest: sends the next `count` samples of the script.
  void SendPowerScriptSamples(int count);
  // Samples of the script sent since it last started.
  size_t PowerScriptIndex() const;

  // --- The ECU's calibration (values as they travel on the line) -------------------------
  bool SetValue(const std::string& tag, int32_t value);
  int32_t Value(const std::string& tag) const;
  bool SetCell(const std::string& tag, int index, int32_t value);
  int32_t Cell(const std::string& tag, int index) const;
  int CellCount(const std::string& tag) const;
  bool SetPair(const std::string& tag, int32_t first, int32_t second);
  std::pair<int32_t, int32_t> Pair(const std::string& tag) const;
  bool SetText(const std::string& tag, const std::string& text);
  std::string Text(const std::string& tag) const;
  void SetFirmware(const std::string& text);
  std::string Firmware() const;
  void SetSerialNumber(int32_t value);
  int32_t SerialNumber() const;
  // Back to the built-in calibration.
  void ResetCalibration();

  // --- Fault injection (each returns the bytes it queued) --------------------------------
  // A line of the fixed-length kind `tag` (live kinds, map/curve cells, "rsg", "ssg",
  // "sno") with `delta` characters removed (negative) or digits added (positive).
  std::string SendWrongLengthLine(const std::string& tag, int delta = -1);
  // `line` with a NUL byte inserted before position `position`, then the line end.
  std::string SendLineWithNul(const std::string& line, size_t position);
  // `count` printable bytes without any line end.
  std::string SendGarbage(size_t count);
  // A full read the program did not ask for.
  void SendUnaskedFullRead() { StartFullRead(); }
  // Silent: no answers, no full reads and no live lines until resumed; queued output is
  // dropped. Received lines are still logged and stored.
  void SetSilent(bool silent);
  bool Silent() const;
  // The line drops both ways, as a loose cable does: until it is back, what the program
  // writes never reaches the ECU (not logged, not acted on; a line cut by the drop is lost
  // whole) and nothing the ECU sends reaches the program (its output is dropped). The ECU
  // itself runs on: a stream it was sending goes on once the line is back. Bytes already
  // waiting at the simulator's end when the line changes are taken under its old state.
  void SetLineDown(bool down);
  bool LineDown() const;
  // The lines the program wrote while the line was down, oldest first (cleared with the
  // received lines).
  std::vector<std::string> LostLines() const;
  // Holds the simulator's thread for `ms` milliseconds, as a busy machine does: nothing is
  // read, made or written meanwhile; the caller waits as long. A timed power run then sends
  // the samples that fell due, each with its own time.
  void Stall(int ms);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ecusim
