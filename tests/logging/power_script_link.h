// The link of the power-run tests: the simulated ECU plays its scripted run on request
// (unpaced), or its own run at its own pace, without a live stream behind COM1, which the
// program opens through its own port and receiver; the car's figures are the ones the run's
// powers are worked out with.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "core/calibration.h"
#include "ecu-sim/ecu_services.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/link_state.h"
#include "ecu_link/receiver.h"
#include "ecu_link/serial_port.h"
#include "support/ecu_port_lines.h"
#include "support/pty_fixture.h"

namespace k29::test {

// The run time to `x` (0.1 km/h) as a script says at `stepMs` a sample: the last sample at or
// below x before the speed first exceeds it, minus the last sample at or below 3.0 km/h
// before the car moves; -1 when the script never exceeds x.
inline int64_t ScriptedRunTimeMs(const std::vector<ecusim::ScriptedPowerSample>& script, int32_t x, int stepMs) {
  int64_t start = 0, mark = 0;
  bool moved = false;
  for (std::size_t k = 0; k < script.size(); ++k) {
    if (script[k].repeat) continue;
    const int32_t v = script[k].sample.speed;
    const int64_t t = ecusim::ScriptedPowerStampMs(script, k, stepMs);
    if (v <= 30 && !moved) start = t;
    if (v > 0) moved = true;
    if (v <= x) mark = t;
    if (v > x) return mark - start;
  }
  return -1;
}

class PowerScriptLink {
 public:
  // Starts the simulator with `script` at `stepMs` a sample and connects the port to it.
  // Call it inside ASSERT_NO_FATAL_FAILURE.
  void Start(const std::vector<ecusim::ScriptedPowerSample>& script, int stepMs) {
    ecusim::EcuSimOptions options = Quiet();
    options.paced = false;
    options.powerScript = script;
    options.powerScriptStepMs = stepMs;
    options.powerScriptOnRequest = true;
    StartWith(options);
  }
  // The same with the simulator's own run, a sample every 25 ms of its clock, paced at the
  // line rate as a real ECU sends it.
  void StartOwnRun() { StartWith(Quiet()); }
  // Closes the port, stops the simulator and leaves the receiver reading the port again.
  void Stop() {
    SerialClose(EcuPortHandle);
    EcuPortHandle = 0;
    sim.Stop();
    UseEcuPortInput();
    ResetEcuReceiver();
    EcuConnected = 0;
  }

  // Asks the ECU for the next sample of its run, waits until both its lines wait in the
  // port's input queue, then lets `tick` run until the receiver has them and once more (a
  // tick without a new line writes the sample again, as at the real rates). However loaded
  // the machine, a sample takes the same ticks, so a run's record count does not vary.
  // False when the lines did not come.
  bool FeedOneSample(void (*tick)()) {
    const int32_t lines = ReceivedLineCount;
    const uint64_t before = sim.BytesWritten();
    const std::size_t index = sim.PowerScriptIndex();
    sim.SendPowerScriptSamples(1);
    // The simulator makes the sample on its own thread (after any silence the script asks for).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto waitFor = [&deadline](auto done) {
      while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return done();
    };
    if (!waitFor([&] { return sim.PowerScriptIndex() > index; })) return false;
    if (!sim.WaitForOutputDrained(2000)) return false;
    const auto sent = static_cast<int32_t>(sim.BytesWritten() - before);
    if (!waitFor([&] { return SerialInputCount(EcuPortHandle) >= sent; })) return false;
    for (int k = 0; k < 10 && ReceivedLineCount < lines + 2; ++k) tick();
    if (ReceivedLineCount != lines + 2) return false;
    tick();
    return true;
  }

  ecusim::EcuSim sim;

 private:
  // No answer to "K29 ready" and no live stream: only the power-mode lines.
  static ecusim::EcuSimOptions Quiet() {
    ecusim::EcuSimOptions options;
    options.reply = ecusim::Reply::None;
    options.streamLive = false;
    return options;
  }
  void StartWith(const ecusim::EcuSimOptions& options) {
    ASSERT_TRUE(sim.Start(options));
    env_ = std::make_unique<ScopedEnv>("K29_COM1", sim.SlavePath());
    ASSERT_NO_FATAL_FAILURE(OpenEcuPortOnCom1());
    UseEcuPortInput();
    ResetEcuReceiver();
    carWeightKg = 1250;
    rollingResistance = 0.015f;
    carCdA = 0.62f;
    revLimitRpm = 7000;
  }

  std::unique_ptr<ScopedEnv> env_;
};

}  // namespace k29::test
