// The life of the process: start-up, the launcher's main loop and shut-down.
#pragma once

namespace k29 {

// The whole run: start-up, main loop, shut-down. Returns the process exit code (0).
int RunMainProgram();
// Start-up steps in their order, up to the first connection to the ECU. False when the
// failure exit was taken (the launcher could not open, the millisecond clock is missing
// or the system is not one the program accepts).
bool StartUp();
void StartupFailureExit();
// The launcher's loop: every gadget and key goes to the launcher's action table.
void RunMainLoop();
// The save question, the stop of the live stream and the ConnectionTimer, the
// settings file. A save the user asked for at the question that fails offers the save
// dialog again, until a file is written or the dialog is cancelled: the changes may exist
// nowhere else.
void ShutDown();

// -sin(d) and cos(d) for whole degrees 0..360.
void FillSinTable();

void StartConnectionTimer();
void StopConnectionTimer();

// What became of a save the user asked for: written; not written (the name was refused or
// the write failed, each told by its box); or the dialog was cancelled.
enum class MapSaveOutcome { Written, NotWritten, Cancelled };
// Asks for a file name (in a save dialog titled `title`) and writes the MAP file there.
MapSaveOutcome SaveMapFileAs(const char* title = "Save MAP File");
}  // namespace k29
