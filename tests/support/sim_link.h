// The program's port opened on the simulated ECU: starts the simulator with the given
// options, points COM1 at its pseudo-terminal, clears the receiver and opens the port
// through the program's own serial layer. The full-read progress window is switched off
// so that a test drives the receiver itself. Everything is undone when it goes.
#pragma once

#include <memory>

#include "ecu-sim/ecu_sim.h"
#include "support/pty_fixture.h"

namespace k29::test {

class SimulatedEcuLink {
 public:
  SimulatedEcuLink() = default;
  SimulatedEcuLink(const SimulatedEcuLink&) = delete;
  SimulatedEcuLink& operator=(const SimulatedEcuLink&) = delete;
  ~SimulatedEcuLink();

  // True when the simulator runs and the port is open.
  bool Open(const ecusim::EcuSimOptions& options);
  void Close();

  ecusim::EcuSim& sim() { return sim_; }

 private:
  ecusim::EcuSim sim_;
  std::unique_ptr<ScopedEnv> comEnv_;
  void (*savedHook_)(int) = nullptr;
  bool open_ = false;
};

}  // namespace k29::test
