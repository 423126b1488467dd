// A full read ("send start" ... "send all") stores every line straight into the
// Calibration and the maps. A read that does not reach "send all" (the load window
// closed by the user, the link lost, the no-ECU fallback, a new "send start") would
// leave a calibration that is half the ECU's and half the one before, and F2 or F4 would
// save or upload it. So the values as they were before the read are kept aside while it
// runs and put back when it is given up.
#pragma once

namespace k29 {

// "send start": keeps the calibration as it is now. When a read is already running it
// is given up first, so the values kept are those from before that read.
void BeginFullRead();
// "send all": the read is complete; the values kept aside are dropped, and so is a MAP
// file's tail kept beside the calibration the read replaced.
void CompleteFullRead();
// The read ends without "send all": puts back the values from before it. True when a
// read was running.
bool AbandonFullRead();
// True between "send start" and "send all" (or the read's abandonment).
bool FullReadRunning();

}  // namespace k29
