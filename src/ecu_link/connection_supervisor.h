// The connection supervisor: the ConnectionTimer's callback keeps the link to the ECU
// and the launcher's view of it current; StartEcuSession starts a connection and shows
// the load window until the full read has ended or no ECU answered.
#pragma once

#include <cstdint>

namespace k29 {

// Millisecond clock at the previous OnConnectionTimer call.
extern int32_t ConnectionClockLast;
// Milliseconds added up towards the once-a-second launcher refresh.
extern int32_t LauncherRefreshTimer;
// Ticks counted for the tick-rate measurement (stops at 700) and the seconds of the
// clock at tick 100 and tick 700.
extern int32_t TickCalibrationCount;
extern int32_t TickCalibrationStartTime;
extern int32_t TickCalibrationEndTime;
// Set by the full upload: it is running / it has sent its last line.
extern int32_t FullWriteRunning;
extern int32_t FullWriteDone;

// The ConnectionTimer callback (every 90 ms for the whole run). Also run by
// SendEcuValue during long series of sends, when no timer event gets dispatched.
void OnConnectionTimer();
// Starts the connection clock and the tick-rate measurement; called when the
// ConnectionTimer starts.
void StartConnectionClock();
// Ticks per ten seconds from the clock's seconds at tick 100 and tick 700.
int32_t TimerCorrectionFromSeconds(int32_t startSecond, int32_t endSecond);

// No ECU answered in time: the settings' map file (or one the user picks) is loaded.
void NoEcuFallback();

// Sends "PM off" and "K29 ready" and shows the load window until the full read has
// ended, the fallback has run or the user closed it.
void StartEcuSession(int returnWindow);
intptr_t OpenEcuLoadProgressWindow();
// The load and send progress windows share one layout: a bar (`firstGadget`), the
// action text, the percentage and the link state, on orange.
intptr_t OpenProgressWindow(int window, const char* title, int flags, int firstGadget, const char* action);
void RunEcuLoadProgressWindow(int returnWindow);

}  // namespace k29
