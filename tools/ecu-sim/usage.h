// The command line help of ecu-sim.
#pragma once

#include <string>
#include <string_view>

namespace ecusim {

// What `ecu-sim --help` prints: the options and what the simulated ECU does on the lines
// the program sends. `program` is the name it was started under.
std::string UsageText(std::string_view program);

}  // namespace ecusim
