// Test hooks of the windows.
#include "platform/layer_hooks.h"
#include "platform/test_hooks.h"

namespace plat::test {

void FailNextWindowOpen(int number) { LHooks().failWindowOpen = number; }

}  // namespace plat::test
