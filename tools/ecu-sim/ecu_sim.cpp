#include "ecu-sim/ecu_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>

#include "ecu-sim/ecu_calibration.h"
#include "ecu-sim/ecu_live.h"
#include "ecu-sim/ecu_services.h"

namespace ecusim {

namespace {

using Clock = std::chrono::steady_clock;

// Output the pacing may send in one burst after an idle spell (a UART's FIFO).
constexpr double kBurstBytes = 64;
// Live and power-mode lines are only queued while less than this is waiting, so a slow or
// absent reader never builds a backlog of them.
constexpr size_t kLiveBacklogBytes = 512;
// The power samples of the run fall due every period of the ECU's clock. Samples that fell
// due while the simulator itself was held up (a busy machine) are owed and go out as the
// line takes them, each with its own time; those that waited longer than this are given
// up, as a real ECU's full transmit buffer loses them.
constexpr int64_t kMaxOwedPowerMs = 1000;
// The live stream takes at most this share of the line, leaving room for the answers.
constexpr int kLiveShareDivisor = 3;
// The live kind that carries the ECU clock.
constexpr const char* kClockTag = "lf1";
// How often the slave side is looked at while nobody holds it open.
constexpr int kClosedPollMs = 10;
// A "line" without any line end is cut here.
constexpr size_t kMaxLineBytes = 65536;

// Commands the program may send without a line end; they count as complete at once.
bool IsUnterminatedCommand(const std::string& line) {
  return line == "Store Cal1" || line == "Store Cal2" || line == "Reset ve";
}

int64_t MsOf(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

int64_t NowMs() { return MsOf(Clock::now()); }

}  // namespace

struct EcuSim::Impl {
  mutable std::mutex mu;
  std::condition_variable cv;  // lines received, output drained, state changes

  EcuSimOptions opts;
  std::function<void(const std::string&)> onLine;
  std::function<void(const std::string&)> onLostLine;
  std::vector<std::string> liveKinds;
  bool running = false;
  bool stopRequested = false;
  int master = -1;
  int wake[2] = {-1, -1};
  std::string slavePath;
  std::thread thread;
  bool slaveOpen = false;
  bool flushedWhileClosed = false;

  // Input.
  std::string lineBuf;
  std::deque<std::string> lines;
  size_t linesSinceClear = 0;
  std::string raw;
  std::vector<std::string> callbackLines;
  // The line is down: input is lost, output dropped.
  bool lineDown = false;
  std::deque<std::string> lostLines;
  std::vector<std::string> lostCallbackLines;

  // Output.
  std::string out;
  double credit = 0;
  Clock::time_point lastCredit = Clock::now();
  uint64_t bytesWritten = 0;
  int fullReads = 0;

  // ECU state.
  Reply reply = Reply::On;
  bool streaming = false;
  bool silent = false;
  Clock::time_point nextLive = Clock::now();
  size_t liveCursor = 0;  // the next kind of liveKinds to send
  uint64_t liveLines = 0;
  SimCalibration cal;
  LiveModel live;
  SimStatistics stats;
  double statsCountedUntilS = 0;  // run time of the first statistics tick not yet counted
  std::vector<SimError> errors;
  bool powerMode = false;
  int64_t powerRunStartMs = 0;
  Clock::time_point nextPower = Clock::now();
  uint64_t powerLines = 0;
  size_t scriptIndex = 0;     // next sample of opts.powerScript
  int scriptRequests = 0;     // samples asked for (powerScriptOnRequest)
  uint32_t garbageSeed = 12345;

  void Wake() {
    if (wake[1] >= 0) {
      const char b = 1;
      [[maybe_unused]] ssize_t n = write(wake[1], &b, 1);
    }
  }

  void QueueBytes(const std::string& bytes) {
    if (lineDown) return;  // lost on the line
    out += bytes;
    Wake();
  }

  void QueueLine(const std::string& text) { QueueBytes(text + opts.lineEnd); }

  void QueueFullRead() {
    std::string bytes = "send start" + opts.lineEnd;
    for (const auto& line : cal.FullReadLines()) bytes += line + opts.lineEnd;
    bytes += "send all" + opts.lineEnd;
    QueueBytes(bytes);
    ++fullReads;
    if (opts.streamLive) streaming = true;
  }

  void AnswerReady() {
    const char* text = nullptr;
    switch (reply) {
      case Reply::On: text = "K29 on"; break;
      case Reply::Start: text = "K29 start"; break;
      case Reply::RtcOn: text = "K29_RTC on"; break;
      case Reply::RtcStart: text = "K29_RTC start"; break;
      case Reply::None: return;
    }
    QueueLine(text);
    if ((reply == Reply::Start || reply == Reply::RtcStart) && opts.streamAfterStartReply &&
        opts.streamLive)
      streaming = true;
  }

  void HandleLine(const std::string& line) {
    if (line == "K29 ready") {
      if (!silent) AnswerReady();
    } else if (line == "get data") {
      if (!silent) QueueFullRead();
    } else if (line == "K29 connect") {
      streaming = opts.streamLive;
    } else if (line == "K29 stop") {
      streaming = false;
    } else if (line == "Reset Timer") {
      live.ResetTimer(NowMs());
      scriptIndex = 0;
    } else if (line == "ref") {
      live.ResetFuel(NowMs());
    } else if (line == "rek") {
      live.ResetTrip(NowMs());
    } else if (line == "Send Statistic") {
      CountStatistics();
      if (!silent)
        for (const auto& l : stats.Lines()) QueueLine(l);
    } else if (line == "Reset Error") {
      live.ResetErrors(NowMs());
    } else if (line == "Reset Statistic") {
      CountStatistics();
      stats.Reset();
    } else if (line == "send ERROR") {
      if (!silent)
        for (const auto& l : ErrorListLines()) QueueLine(l);
    } else if (line == "clear ERROR") {
      errors.clear();
    } else if (line == "PM on") {
      // Every "PM on" starts the acceleration run again.
      powerMode = true;
      powerRunStartMs = NowMs();
      nextPower = Clock::now();
      scriptIndex = 0;
      scriptRequests = 0;
      Wake();
    } else if (line == "PM off") {
      powerMode = false;
    } else if (line == "Reset ve") {
      // The learnt VE corrections start again from zero: every cell of the map and the
      // ten points of the idle curve.
      for (int i = 0; i < cal.CellCount("ivc"); ++i) cal.SetCell("ivc", i, 0);
      for (int i = 0; i < 10; ++i) cal.SetCell("iic", i, 0);
    } else {
      cal.Apply(line);
    }
  }

  void CompleteLine() {
    std::string line;
    line.swap(lineBuf);
    if (lineDown) {
      lostLines.push_back(line);
      while (lostLines.size() > std::max<size_t>(opts.receivedLineCap, 1)) lostLines.pop_front();
      if (onLostLine) lostCallbackLines.push_back(line);
      return;
    }
    lines.push_back(line);
    ++linesSinceClear;
    while (lines.size() > std::max<size_t>(opts.receivedLineCap, 1)) lines.pop_front();
    if (onLine) callbackLines.push_back(line);
    HandleLine(line);
  }

  void OnBytes(const char* data, size_t n) {
    if (!lineDown) {
      raw.append(data, n);
      const size_t cap = std::max<size_t>(opts.receivedByteCap, 1024);
      if (raw.size() > cap) raw.erase(0, raw.size() - cap * 3 / 4);
    }
    for (size_t i = 0; i < n; ++i) {
      const char c = data[i];
      if (c == '\r' || c == '\n') {
        if (!lineBuf.empty()) CompleteLine();
        continue;
      }
      lineBuf += c;
      if (IsUnterminatedCommand(lineBuf) || lineBuf.size() >= kMaxLineBytes) CompleteLine();
    }
  }

  // Reads whatever the program wrote. Called with the lock held; the fd is non-blocking.
  void ReadInput() {
    char buf[4096];
    bool any = false;
    for (;;) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) {
        OnBytes(buf, static_cast<size_t>(n));
        any = true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;  // EAGAIN: drained; EIO: no slave open
    }
    if (any) cv.notify_all();
  }

  // Counts the statistics of the engine's run up to now.
  void CountStatistics() {
    statsCountedUntilS = stats.CountRun(statsCountedUntilS, live.RunSeconds(NowMs()));
  }

  std::vector<std::string> ErrorListLines() const {
    std::vector<std::string> lines;
    for (size_t i = 0; i < errors.size(); ++i)
      lines.push_back(FormatErrorLine(static_cast<int>(i + 1), errors[i]));
    return lines;
  }

  // The next kinds of the list in turn, as many as the period's share of the line allows.
  void ProduceLive(Clock::time_point now) {
    if (powerMode || !streaming || silent || lineDown || !opts.streamLive || liveKinds.empty()) return;
    if (now < nextLive) return;
    const int periodMs = std::max(opts.livePeriodMs, 1);
    if (out.size() < kLiveBacklogBytes) {
      const size_t budget = static_cast<size_t>(periodMs) * kLineBytesPerSecond / 1000 / kLiveShareDivisor;
      const int64_t nowMs = NowMs();
      size_t bytes = 0;
      // The clock line goes out in every period, so every reader of the stream sees the
      // ECU time move at the period's pace; the other kinds follow in turn.
      const bool clockEveryPeriod = std::find(liveKinds.begin(), liveKinds.end(), kClockTag) != liveKinds.end();
      if (clockEveryPeriod) {
        const std::string line = FormatLiveLine(kClockTag, live.Fields(kClockTag, nowMs, cal));
        if (!line.empty()) {
          out += line + opts.lineEnd;
          bytes += line.size() + opts.lineEnd.size();
          ++liveLines;
        }
      }
      for (size_t n = 0; n < liveKinds.size() && (n == 0 || bytes < budget); ++n) {
        const std::string& tag = liveKinds[liveCursor];
        liveCursor = (liveCursor + 1) % liveKinds.size();
        if (clockEveryPeriod && tag == kClockTag) {
          if (liveKinds.size() > 1) --n;   // sent already: it takes no place of the turn
          continue;
        }
        const std::string line = FormatLiveLine(tag, live.Fields(tag, nowMs, cal));
        if (line.empty()) continue;
        out += line + opts.lineEnd;
        bytes += line.size() + opts.lineEnd.size();
        ++liveLines;
      }
    }
    const auto period = std::chrono::milliseconds(periodMs);
    nextLive += period;
    if (nextLive <= now) nextLive = now + period;
  }

  // One sample of the scripted run; false when the script has ended.
  bool ProduceScriptedPower(Clock::time_point now) {
    if (scriptIndex >= opts.powerScript.size()) return false;
    const ScriptedPowerSample& s = opts.powerScript[scriptIndex];
    PowerSample p = s.sample;
    const int64_t stamp = ScriptedPowerStampMs(opts.powerScript, scriptIndex, opts.powerScriptStepMs);
    p.seconds = static_cast<int32_t>(stamp / 1000);
    p.milliseconds = static_cast<int32_t>(stamp % 1000);
    std::string line1 = FormatPowerLine1(p);
    if (s.wrongLength) line1 += "0";
    out += line1 + opts.lineEnd;
    out += FormatPowerLine2(p) + opts.lineEnd;
    powerLines += 2;
    ++scriptIndex;
    // A silence asked for before the next sample.
    if (scriptIndex < opts.powerScript.size() && opts.powerScript[scriptIndex].silenceMs > 0) {
      nextPower = now + std::chrono::milliseconds(opts.powerScript[scriptIndex].silenceMs);
    }
    return true;
  }

  Clock::duration PowerPeriod() const {
    return std::chrono::milliseconds(std::max(opts.powerPeriodMs, 1));
  }

  // The samples due by `now` are lost (nobody hears them): the run goes on from the next
  // period, in its phase.
  void SkipDuePower(Clock::time_point now) {
    if (nextPower <= now) nextPower += PowerPeriod() * ((now - nextPower) / PowerPeriod() + 1);
  }

  // The built-in run's samples due by `now` that the output takes, oldest first, each made
  // at its own time: its ECU clock and the run's values then.
  void ProduceOwedPower(Clock::time_point now) {
    const auto oldest = now - std::chrono::milliseconds(kMaxOwedPowerMs);
    if (nextPower < oldest) SkipDuePower(oldest);
    while (nextPower <= now && out.size() < kLiveBacklogBytes) {
      const int64_t dueMs = MsOf(nextPower);
      const PowerSample sample =
          PowerRunAt(static_cast<double>(dueMs - powerRunStartMs) / 1000.0, live.TimerMs(dueMs));
      out += FormatPowerLine1(sample) + opts.lineEnd;
      out += FormatPowerLine2(sample) + opts.lineEnd;
      powerLines += 2;
      nextPower += PowerPeriod();
    }
  }

  // True while the built-in run owes samples it can queue now.
  bool PowerOwed(Clock::time_point now) const {
    return powerMode && !silent && !lineDown && opts.powerScript.empty() && nextPower <= now &&
           out.size() < kLiveBacklogBytes;
  }

  // In power-meter mode: a "pm1" and a "pm2" line of the acceleration run every period.
  void ProducePower(Clock::time_point now) {
    if (!powerMode) return;
    if (silent || lineDown) {
      SkipDuePower(now);
      return;
    }
    if (!opts.powerScript.empty() && opts.powerScriptOnRequest) {
      while (scriptRequests > 0 && out.size() < kLiveBacklogBytes) {
        --scriptRequests;
        if (!ProduceScriptedPower(now)) scriptRequests = 0;
      }
      return;
    }
    if (now < nextPower) return;
    if (!opts.powerScript.empty()) {
      const auto before = nextPower;
      if (out.size() < kLiveBacklogBytes) ProduceScriptedPower(now);
      if (nextPower == before) nextPower += PowerPeriod();
      if (nextPower <= now) nextPower = now + PowerPeriod();
      return;
    }
    ProduceOwedPower(now);
  }

  // Writes what the pacing allows. Returns how long to wait before the next write attempt
  // (-1: nothing to write) and whether to wait for the pty to take more.
  int WriteOutput(Clock::time_point now, bool* waitWritable) {
    const double elapsed = std::chrono::duration<double>(now - lastCredit).count();
    lastCredit = now;
    credit = std::min(credit + elapsed * kLineBytesPerSecond, kBurstBytes);
    *waitWritable = false;
    if (out.empty()) return -1;

    size_t allowed = out.size();
    if (opts.paced) allowed = std::min(allowed, static_cast<size_t>(credit));
    if (allowed > 0) {
      const ssize_t n = write(master, out.data(), allowed);
      if (n > 0) {
        out.erase(0, static_cast<size_t>(n));
        bytesWritten += static_cast<uint64_t>(n);
        if (opts.paced) credit -= static_cast<double>(n);
        if (out.empty()) cv.notify_all();
      }
      if (n < 0 && errno != EINTR) *waitWritable = true;  // pty full: nobody reads
      else if (n >= 0 && static_cast<size_t>(n) < allowed) *waitWritable = true;
    }
    if (out.empty()) return -1;
    if (!opts.paced) return *waitWritable ? 50 : 0;
    const double need = std::min<double>(static_cast<double>(out.size()), 16.0) - credit;
    if (need <= 0) return *waitWritable ? 5 : 0;
    return std::max(1, static_cast<int>(std::ceil(need * 1000.0 / kLineBytesPerSecond)));
  }

  void Loop() {
    for (;;) {
      int timeoutMs = -1;
      bool waitWritable = false;
      bool closed = false;
      std::vector<std::string> callbacks;
      std::vector<std::string> lostCallbacks;
      {
        std::lock_guard<std::mutex> lock(mu);
        if (stopRequested) break;
        // Look at the slave side under the lock, so that output queued right after the
        // program opened the slave is never mistaken for output to nobody.
        pollfd p{master, POLLIN, 0};
        poll(&p, 1, 0);
        const auto now = Clock::now();
        if (p.revents & POLLIN) {
          // Samples that fell due while the simulator was held up were made before what the
          // program said meanwhile was taken ("Reset Timer", "PM off").
          if (PowerOwed(now)) ProduceOwedPower(now);
          ReadInput();
        }
        closed = (p.revents & POLLHUP) != 0;
        if (closed != !slaveOpen) cv.notify_all();
        slaveOpen = !closed;
        if (closed) {
          // Nobody listens: what the ECU says now is lost on the line, and nothing stale
          // may reach the next opener.
          if (!out.empty()) {
            out.clear();
            cv.notify_all();
          }
          if (!flushedWhileClosed) {
            tcflush(master, TCIOFLUSH);
            flushedWhileClosed = true;
          }
          if (powerMode) SkipDuePower(now);
          lastCredit = now;
          timeoutMs = kClosedPollMs;
        } else {
          flushedWhileClosed = false;
          ProduceLive(now);
          ProducePower(now);
          timeoutMs = WriteOutput(now, &waitWritable);
          auto wakeAt = [&](Clock::time_point next) {
            const auto until =
                std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
            const int ms = static_cast<int>(std::clamp<int64_t>(until, 0, 1000));
            timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
          };
          // While the line is down nothing is produced until it is back.
          if (!lineDown) {
            // The next sample of a timed run, and the samples asked of a run on request, once
            // the output has room for them.
            const bool onRequest = !opts.powerScript.empty() && opts.powerScriptOnRequest;
            const bool room = out.size() < kLiveBacklogBytes;
            if (powerMode && !silent) {
              if (room && !onRequest) wakeAt(nextPower);
              if (room && onRequest && scriptRequests > 0) timeoutMs = 0;
            } else if (streaming && !silent && opts.streamLive) {
              wakeAt(nextLive);
            }
          }
        }
        callbacks.swap(callbackLines);
        lostCallbacks.swap(lostCallbackLines);
      }
      for (const auto& line : callbacks) onLine(line);
      for (const auto& line : lostCallbacks) onLostLine(line);

      pollfd fds[2];
      nfds_t n = 0;
      fds[n++] = {wake[0], POLLIN, 0};
      if (!closed) {
        fds[n++] = {master, static_cast<short>(POLLIN | (waitWritable ? POLLOUT : 0)), 0};
      }
      if (poll(fds, n, timeoutMs) > 0 && (fds[0].revents & POLLIN)) {
        char drain[64];
        while (read(wake[0], drain, sizeof drain) > 0) {
        }
      }
    }
  }

  void CloseFds() {
    for (int* fd : {&master, &wake[0], &wake[1]}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }
};

EcuSim::EcuSim() : impl_(std::make_unique<Impl>()) {}

EcuSim::~EcuSim() { Stop(); }

bool EcuSim::Start(const EcuSimOptions& options) {
  Impl& d = *impl_;
  std::lock_guard<std::mutex> lock(d.mu);
  if (d.running) return false;

  d.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (d.master < 0) return false;
  char name[128];
  if (grantpt(d.master) != 0 || unlockpt(d.master) != 0 ||
      ptsname_r(d.master, name, sizeof name) != 0) {
    d.CloseFds();
    return false;
  }
  fcntl(d.master, F_SETFL, fcntl(d.master, F_GETFL) | O_NONBLOCK);
  fcntl(d.master, F_SETFD, FD_CLOEXEC);

  // Raw mode on the slave side: no echo, no translation of CR and LF, no line editing. The
  // settings stay with the pty when the slave is closed and opened again.
  const int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) {
    d.CloseFds();
    return false;
  }
  termios tio{};
  if (tcgetattr(slave, &tio) == 0) {
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    tcsetattr(slave, TCSANOW, &tio);
  }
  close(slave);

  if (pipe2(d.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    d.CloseFds();
    return false;
  }

  d.opts = options;
  d.onLine = options.onLine;
  d.onLostLine = options.onLostLine;
  d.liveKinds = options.liveKinds.empty() ? DefaultLiveKinds() : options.liveKinds;
  d.slavePath = name;
  d.stopRequested = false;
  d.running = true;
  d.slaveOpen = false;
  d.flushedWhileClosed = false;
  d.lineBuf.clear();
  d.lines.clear();
  d.linesSinceClear = 0;
  d.raw.clear();
  d.callbackLines.clear();
  d.lineDown = false;
  d.lostLines.clear();
  d.lostCallbackLines.clear();
  d.out.clear();
  d.credit = kBurstBytes;
  d.lastCredit = Clock::now();
  d.bytesWritten = 0;
  d.fullReads = 0;
  d.reply = options.reply;
  d.streaming = false;
  d.silent = false;
  d.liveLines = 0;
  d.liveCursor = 0;
  d.nextLive = Clock::now();
  d.live.Start(NowMs());
  d.stats.LoadHistory();
  d.statsCountedUntilS = 0;
  d.errors = DefaultErrors(static_cast<int64_t>(std::time(nullptr)));
  d.powerMode = false;
  d.powerLines = 0;
  d.scriptIndex = 0;
  d.scriptRequests = 0;
  d.thread = std::thread([&d] { d.Loop(); });
  return true;
}

void EcuSim::Stop() {
  Impl& d = *impl_;
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(d.mu);
    if (!d.running) return;
    d.stopRequested = true;
    d.Wake();
    thread = std::move(d.thread);
  }
  if (thread.joinable()) thread.join();
  std::lock_guard<std::mutex> lock(d.mu);
  d.CloseFds();
  d.running = false;
  d.slaveOpen = false;
  d.slavePath.clear();
  d.out.clear();
  d.cv.notify_all();
}

bool EcuSim::Running() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->running;
}

std::string EcuSim::SlavePath() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->slavePath;
}

bool EcuSim::SlaveOpen() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->slaveOpen;
}

std::vector<std::string> EcuSim::ReceivedLines() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return {impl_->lines.begin(), impl_->lines.end()};
}

std::string EcuSim::ReceivedBytes() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->raw;
}

size_t EcuSim::ReceivedLineCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->linesSinceClear;
}

void EcuSim::ClearReceived() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->lines.clear();
  impl_->lostLines.clear();
  impl_->raw.clear();
  impl_->lineBuf.clear();
  impl_->linesSinceClear = 0;
}

bool EcuSim::WaitForLine(const std::string& text, int timeoutMs) {
  Impl& d = *impl_;
  std::unique_lock<std::mutex> lock(d.mu);
  return d.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return std::find(d.lines.begin(), d.lines.end(), text) != d.lines.end();
  });
}

bool EcuSim::WaitForLinePrefix(const std::string& prefix, int timeoutMs) {
  Impl& d = *impl_;
  std::unique_lock<std::mutex> lock(d.mu);
  return d.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return std::any_of(d.lines.begin(), d.lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  });
}

bool EcuSim::WaitForLineCount(size_t count, int timeoutMs) {
  Impl& d = *impl_;
  std::unique_lock<std::mutex> lock(d.mu);
  return d.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return d.linesSinceClear >= count; });
}

void EcuSim::SendLine(const std::string& text) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->QueueLine(text);
}

void EcuSim::SendRaw(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->QueueBytes(bytes);
}

size_t EcuSim::OutputPending() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->out.size();
}

bool EcuSim::WaitForOutputDrained(int timeoutMs) {
  Impl& d = *impl_;
  std::unique_lock<std::mutex> lock(d.mu);
  return d.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return d.out.empty(); });
}

uint64_t EcuSim::BytesWritten() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->bytesWritten;
}

void EcuSim::StartFullRead() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->QueueFullRead();
}

int EcuSim::FullReadCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->fullReads;
}

std::vector<std::string> EcuSim::FullReadLines() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->cal.FullReadLines();
}

void EcuSim::SetReply(Reply reply) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->reply = reply;
}

bool EcuSim::Streaming() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->streaming;
}

void EcuSim::SetStreaming(bool on) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->streaming = on;
  impl_->Wake();
}

void EcuSim::SetLive(const std::string& tag, std::vector<int32_t> fields) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->live.Pin(tag, std::move(fields));
}

void EcuSim::ClearLive(const std::string& tag) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->live.Unpin(tag);
}

std::string EcuSim::LiveLine(const std::string& tag) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return FormatLiveLine(tag, impl_->live.Fields(tag, NowMs(), impl_->cal));
}

uint64_t EcuSim::LiveLinesSent() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->liveLines;
}

std::vector<std::string> EcuSim::StatisticLines() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  SimStatistics now = impl_->stats;
  now.CountRun(impl_->statsCountedUntilS, impl_->live.RunSeconds(NowMs()));
  return now.Lines();
}

std::vector<std::string> EcuSim::ErrorLines() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->ErrorListLines();
}

void EcuSim::AddError(int32_t code, int32_t rpm, int32_t rpm132) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  SimError e;
  e.code = code;
  e.rpm = rpm;
  e.rpm132 = rpm132;
  e.hour = local.tm_hour;
  e.minute = local.tm_min;
  e.second = local.tm_sec;
  e.day = local.tm_mday;
  e.month = local.tm_mon + 1;
  e.year = local.tm_year % 100;
  impl_->errors.push_back(e);
}

size_t EcuSim::ErrorCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->errors.size();
}

bool EcuSim::PowerMode() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->powerMode;
}

uint64_t EcuSim::PowerLinesSent() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->powerLines;
}

void EcuSim::SendPowerScriptSamples(int count) {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->scriptRequests += std::max(0, count);
  }
  impl_->Wake();
}

size_t EcuSim::PowerScriptIndex() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->scriptIndex;
}

bool EcuSim::SetValue(const std::string& tag, int32_t value) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->cal.SetValue(tag, value);
}

int32_t EcuSim::Value(const std::string& tag) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->cal.Value(tag);
}

bool EcuSim::SetCell(const std::string& tag, int index, int32_t value) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->cal.SetCell(tag, index, value);
}

int32_t EcuSim::Cell(const std::string& tag, int index) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->cal.Cell(tag, index);
}

int EcuSim::CellCount(const std::string& tag) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->cal.CellCount(tag);
}

bool EcuSim::SetPair(const std::string& tag, int32_t first, int32_t second) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->cal.SetPair(tag, first, second);
}

std::pair<int32_t, int32_t> EcuSim::Pair(const std::string& tag) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->cal.Pair(tag);
}

bool EcuSim::SetText(const std::string& tag, const std::string& text) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->cal.SetText(tag, text);
}

std::string EcuSim::Text(const std::string& tag) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->cal.Text(tag);
}

void EcuSim::SetFirmware(const std::string& text) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->cal.SetFirmware(text);
}

std::string EcuSim::Firmware() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->cal.Firmware();
}

void EcuSim::SetSerialNumber(int32_t value) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->cal.SetSerialNumber(value);
}

int32_t EcuSim::SerialNumber() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->cal.SerialNumber();
}

void EcuSim::ResetCalibration() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->cal.Reset();
}

std::string EcuSim::SendWrongLengthLine(const std::string& tag, int delta) {
  Impl& d = *impl_;
  std::lock_guard<std::mutex> lock(d.mu);
  std::string line;
  if (LiveLineLength(tag) > 0) {
    line = FormatLiveLine(tag, d.live.Fields(tag, NowMs(), d.cal));
  } else if (d.cal.HasTable(tag)) {
    line = d.cal.CellLine(tag, 0);
  } else if (tag == "rsg" || tag == "ssg") {
    line = d.cal.ValueLine(tag);
  } else if (tag == "sno") {
    line = d.cal.SerialNumberLine();
  } else {
    return {};
  }
  if (delta < 0) {
    // Keep the tag and at least one character after it.
    line.resize(std::max<size_t>(4, line.size() - std::min<size_t>(line.size(), -delta)));
  } else {
    line.append(static_cast<size_t>(delta), '0');
  }
  const std::string bytes = line + d.opts.lineEnd;
  d.QueueBytes(bytes);
  return bytes;
}

std::string EcuSim::SendLineWithNul(const std::string& line, size_t position) {
  Impl& d = *impl_;
  std::lock_guard<std::mutex> lock(d.mu);
  position = std::min(position, line.size());
  std::string bytes = line.substr(0, position);
  bytes += '\0';
  bytes += line.substr(position);
  bytes += d.opts.lineEnd;
  d.QueueBytes(bytes);
  return bytes;
}

std::string EcuSim::SendGarbage(size_t count) {
  Impl& d = *impl_;
  std::lock_guard<std::mutex> lock(d.mu);
  std::string bytes;
  bytes.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    d.garbageSeed = d.garbageSeed * 1103515245u + 12345u;
    bytes += static_cast<char>('!' + (d.garbageSeed >> 16) % ('~' - '!' + 1));
  }
  d.QueueBytes(bytes);
  return bytes;
}

void EcuSim::SetSilent(bool silent) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // What fell due while the ECU was silent was never sent: nothing of it is owed.
  if (impl_->silent && !silent) impl_->SkipDuePower(Clock::now());
  impl_->silent = silent;
  if (silent) impl_->out.clear();
  impl_->cv.notify_all();
  impl_->Wake();
}

bool EcuSim::Silent() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->silent;
}

void EcuSim::SetLineDown(bool down) {
  Impl& d = *impl_;
  std::lock_guard<std::mutex> lock(d.mu);
  if (d.lineDown == down) return;
  // Bytes already waiting were on the line before it changed.
  if (d.running && d.master >= 0) d.ReadInput();
  // What fell due while the line was down was lost on it: nothing of it is owed.
  if (!down) d.SkipDuePower(Clock::now());
  d.lineDown = down;
  d.lineBuf.clear();
  if (down) d.out.clear();
  d.cv.notify_all();
  d.Wake();
}

void EcuSim::Stall(int ms) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 0)));
}

bool EcuSim::LineDown() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->lineDown;
}

std::vector<std::string> EcuSim::LostLines() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return {impl_->lostLines.begin(), impl_->lostLines.end()};
}

}  // namespace ecusim
