// The two axis operations a log header read calls while the tuning window is open. Their
// own code (load-axis breakpoints and labels, exhaust-axis labels) belongs to the tuning
// window's axis scales; until that is in the build they do nothing.
#pragma once

namespace k29 {

void ComputeLoadAxisBreakpoints();
void ApplyExhaustAxisLabels();

}  // namespace k29
