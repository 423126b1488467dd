/*
 * Connects the program's serial layer to a pseudo-terminal, either a plain one or the simulator's.
 * Both ways set K29_COM1 and the port number before OpenEcuPort runs.
 */
#include "support/sim_link.h"

#include "ecu_link/receiver.h"
#include "ecu_link/serial_port.h"

namespace k29::test {

ecusim::EcuSimOptions StreamingSimOptions(std::vector<std::string> liveKinds) {
  ecusim::EcuSimOptions options;
  options.paced = false;
  options.reply = ecusim::Reply::Start;
  options.liveKinds = std::move(liveKinds);
  return options;
}

bool OpenEcuPortOnPty(PseudoTerminal& pty) {
  if (!pty.ok()) return false;
  pty.PointComPortAt(1);
  ComPortNumber = 1;
  EcuBaudRate = 115200;
  return OpenEcuPort() == 1;
}

SimulatedEcuLink::~SimulatedEcuLink() { Close(); }

bool SimulatedEcuLink::Open(const ecusim::EcuSimOptions& options) {
  // Without this, a second Open would save the null hook set by the first and lose the original.
  Close();
  savedHook_ = RunEcuLoadProgressWindowHook;
  RunEcuLoadProgressWindowHook = nullptr;
  // Set before the simulator starts, so that Close restores the hook even when that start fails.
  open_ = true;
  if (!sim_.Start(options)) return false;
  comEnv_ = std::make_unique<ScopedEnv>("K29_COM1", sim_.SlavePath());
  ResetEcuReceiver();
  ComPortNumber = 1;
  EcuBaudRate = 115200;
  BuildComPortStringTable();
  return OpenEcuPort() == 1;
}

void SimulatedEcuLink::Close() {
  if (!open_) return;
  open_ = false;
  if (EcuPortHandle != 0) SerialClose(EcuPortHandle);
  EcuPortHandle = 0;
  RunEcuLoadProgressWindowHook = savedHook_;
  sim_.Stop();
  comEnv_.reset();
}

}  // namespace k29::test
