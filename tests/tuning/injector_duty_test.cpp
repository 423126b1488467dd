#include "tuning/injector_duty.h"

#include <gtest/gtest.h>

#include <climits>

namespace k29 {
namespace {

struct DutyCase {
  int32_t injTime, openTime, rpm, expected;
};

TEST(InjectorDuty, WorkedExamples) {
  const DutyCase cases[] = {
      {1000, 10, 6000, 55},        // (1100 x 6000 + 30000) / 60000 = 110, / 2
      {2000, 0, 8000, 100},        // 133 before the cap
      {500, 10, 6000, 30},         // 3630000 / 60000 = 60, / 2
      {1000, 10, 9000, 82},        // 9930000 / 60000 = 165, / 2
      {0, 10, 6000, 0},            // no pulse
      {1000, 10, 0, 0},            // engine stands
      {-5, 10, 6000, 0},           // nonsense from the line
      {1000, 10, -100, 0},
      {1, 0, 1, 0},                // (1 + 30000) / 60000 = 0
      {INT_MAX, INT_MAX, INT_MAX, 100},  // a damaged record: no overflow, capped
      {100, -100, 6000, 0},        // negative opening time larger than the pulse
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComputeInjectorDuty(c.injTime, c.openTime, c.rpm), c.expected)
        << c.injTime << " " << c.openTime << " " << c.rpm;
  }
}

}  // namespace
}  // namespace k29
