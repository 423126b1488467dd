/*
 * Empty bodies let callers link; calling them leaves axis breakpoints and labels unchanged.
 */
#include "logging/pending_axis_scales.h"

namespace k29 {

void ComputeLoadAxisBreakpoints() {}
void ApplyExhaustAxisLabels() {}

}  // namespace k29
