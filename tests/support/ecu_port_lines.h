// The program's ECU port as the link tests use it: opened on COM1 (which the test has
// pointed at a pseudo-terminal or the simulator), the bytes the program sent cut into the
// lines the ECU reads, and the receiver run until what the ECU sent has arrived.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ecu_link/receiver.h"
#include "ecu_link/serial_port.h"

namespace k29::test {

// Opens the ECU port on COM1 at 115200 baud, closing a port left open first. Call it
// inside ASSERT_NO_FATAL_FAILURE: a port that does not open ends the set-up.
inline void OpenEcuPortOnCom1() {
  if (EcuPortHandle != 0) SerialClose(EcuPortHandle);
  ComPortNumber = 1;
  EcuBaudRate = 115200;
  ASSERT_EQ(OpenEcuPort(), 1);
}

// The lines in `bytes`: each ends at LF; the CRs the program adds after it are dropped,
// and an unfinished last line counts too.
inline std::vector<std::string> SentLinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : bytes) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Runs the receiver every 5 ms until `done()` holds (true) or `timeoutMs` have passed (false).
inline bool ReceiveUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    ReceiveEcuLines();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Everything the simulated ECU sent has arrived and been taken in: nothing left for it
// to send, no byte waiting at the port and no byte taken by the receiver for longer than
// a few ConnectionTimer ticks. Call it repeatedly while the program's timers run.
struct QuietLineWatch {
  uint64_t lastTaken = 0;
  std::chrono::steady_clock::time_point stillSince{};
  bool still = false;
  bool operator()(std::size_t simOutputPending) {
    const uint64_t taken = EcuBytesTaken();
    const bool nowStill = simOutputPending == 0 && SerialInputCount(EcuPortHandle) <= 0 && taken == lastTaken;
    lastTaken = taken;
    if (!nowStill) {
      still = false;
      return false;
    }
    if (!still) stillSince = std::chrono::steady_clock::now();
    still = true;
    return std::chrono::steady_clock::now() - stillSince >= std::chrono::milliseconds(300);
  }
};

}  // namespace k29::test
