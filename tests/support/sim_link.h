// The program's port opened on the simulated ECU: starts the simulator with the given
// options, points COM1 at its pseudo-terminal, clears the receiver and opens the port
// through the program's own serial layer. The full-read progress window is switched off
// so that a test drives the receiver itself. Everything is undone when it goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ecu-sim/ecu_sim.h"
#include "support/pty_fixture.h"

namespace k29::test {

// Options for a simulator that answers "K29 ready" with a start (connected without a full
// read), then streams `liveKinds` as fast as the line takes them.
ecusim::EcuSimOptions StreamingSimOptions(std::vector<std::string> liveKinds);

// Opens the program's port COM1 on a plain pseudo-terminal (a test reads what the
// program writes); true when the port is open.
bool OpenEcuPortOnPty(PseudoTerminal& pty);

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
