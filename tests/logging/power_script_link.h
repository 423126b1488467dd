// The link of the power-run tests: the simulated ECU plays its scripted run on request
// (unpaced, no live stream) behind COM1, which the program opens through its own port and
// receiver; the car's figures are the ones the run's powers are worked out with.
#pragma once

#include <gtest/gtest.h>

#include <memory>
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

class PowerScriptLink {
 public:
  // Starts the simulator with `script` at `stepMs` a sample and connects the port to it.
  // Call it inside ASSERT_NO_FATAL_FAILURE.
  void Start(const std::vector<ecusim::ScriptedPowerSample>& script, int stepMs) {
    ecusim::EcuSimOptions options;
    options.reply = ecusim::Reply::None;
    options.paced = false;
    options.streamLive = false;
    options.powerScript = script;
    options.powerScriptStepMs = stepMs;
    options.powerScriptOnRequest = true;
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
  // Closes the port, stops the simulator and leaves the receiver reading the port again.
  void Stop() {
    SerialClose(EcuPortHandle);
    EcuPortHandle = 0;
    sim.Stop();
    UseEcuPortInput();
    ResetEcuReceiver();
    EcuConnected = 0;
  }

  ecusim::EcuSim sim;

 private:
  std::unique_ptr<ScopedEnv> env_;
};

}  // namespace k29::test
