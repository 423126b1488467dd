// A stand-in for a real serial device's speed, for tests: pseudo-terminals take
// tens of kilobytes at once, a real port only its driver queue and then the line rate.
#pragma once

#include <cstddef>

namespace plat::detail {

// Called after every write to a device with the bytes it took; while tests pace the
// devices, it waits as long as a device with a 4096-byte queue draining at the paced
// rate would have kept the writer waiting.
void PaceSerialWrite(size_t bytes);

}  // namespace plat::detail
