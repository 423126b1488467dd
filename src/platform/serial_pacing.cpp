#include "platform/serial_pacing.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/host_hooks.h"

namespace plat::detail {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kQueueBytes = 4096;

double g_queued = 0;   // bytes still in the modelled queue
Clock::time_point g_last;

}  // namespace

void PaceSerialWrite(size_t bytes) {
  const int rate = Hooks().serialBytesPerSecond;
  if (rate <= 0 || bytes == 0) {
    g_queued = 0;
    return;
  }
  const Clock::time_point now = Clock::now();
  const double elapsed = std::chrono::duration<double>(now - g_last).count();
  g_last = now;
  g_queued = std::max(0.0, g_queued - elapsed * rate) + static_cast<double>(bytes);
  if (g_queued <= kQueueBytes) return;
  // The writer waits until the line has carried the overflow away.
  const double wait = (g_queued - kQueueBytes) / rate;
  std::this_thread::sleep_for(std::chrono::duration<double>(wait));
  g_last = Clock::now();
  g_queued = kQueueBytes;
}

}  // namespace plat::detail
