// The COM-port selection window (window 14).
#pragma once

#include <cstdint>

namespace k29 {

intptr_t OpenComPortWindow();
int RunComPortWindow(int caller);

}  // namespace k29
