#include "ecu_link/live_values.h"

namespace k29 {

LiveValues Live;

}  // namespace k29
