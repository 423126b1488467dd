// Flags and counters of the ECU link that the rest of the program reads.
#pragma once

#include <cstdint>

namespace k29 {

// 1 while the ECU link is up.
extern int32_t EcuConnected;
// 1 while the ECU sends power-meter lines; the normal receiver then stays off the port.
extern int32_t PowerMeterMode;
// Lines counted by the senders during an upload, or by the receiver during a full
// read; the progress windows show it as a percentage.
extern int32_t ProgressCount;

// ---- Connection state kept by the receiver and the ConnectionTimer ----------------------
// A connection attempt or a read was started and the ConnectionTimer still watches for
// an answer.
extern int32_t WaitingForEcu;
// The ECU announced itself with the "_RTC" form of its replies (it has a clock).
extern int32_t EcuHasClock;
// The link was lost and the ECU has not been read again since: the next complete line of the
// normal receiver asks for a new full read. In power-meter mode the power-mode lines mark the
// link connected again and leave it set; the power window's end turns it into that read.
extern int32_t ReconnectPending;
// When the last "PM off" went out, on the program's millisecond clock. An ECU that still sends
// power-mode lines well after it did not take it (it went out on a line that was down).
extern int32_t PowerMeterOffSentAtMs;
// Lines the ECU sent before it took "PM off" may arrive for this long after it.
inline constexpr int32_t kPowerMeterOffSettleMs = 1000;
// Sound 1 was played for a status reply; the ConnectionTimer clears it once a second.
extern int32_t ChimePlayed;
// "send all" arrived: the full read is over.
extern int32_t FullReadComplete;
// 1 while the EcuLoadProgressWindow's loop runs; clearing it ends that loop.
extern int32_t EcuLoadWindowOpen;
// The serial number arrived; the ConnectionTimer shows it and clears the flag.
extern int32_t SerialNumberReceived;

// Milliseconds without an answer while waiting for the ECU (the 4-s no-ECU rule).
extern int32_t NoAnswerTimer;
// Milliseconds since the last complete line (the 6-s link-lost rule).
extern int32_t LinkSilenceTimer;
// The same counter under the name the live and logging windows use.
inline int32_t& LinkSilenceMs = LinkSilenceTimer;
// Complete lines since the TuningWindowTimer last computed its line rate.
extern int32_t ReceivedLineCount;
// Malformed lines since the last "send start" or the last retry; also counts during the
// live stream (shown as "COM-Error: ").
extern int32_t TransferErrorCount;

// ---- The live stream as the program asked for it ---------------------------------------
// The program asked the ECU to be silent for a window or an action that sends "K29 connect"
// itself when it ends (SendLiveDataStopUntilRestart: the error list, the input simulation,
// an upload, a loaded or playing log). Silence asked for is no lost link: the silence
// time-out does not count while this is 1. "K29 connect", a plain "K29 stop" (which leaves
// the silence counting) and a new connection attempt clear it, and "K29 connect" starts the
// time-out from 0. An ECU that talks on its own clears it too: one that announces itself
// ("K29 on", "K29 start" and their clock forms) has started again, and one heard again
// after a lost link (the reconnect rule) streams on. The end of a full read leaves it.
extern int32_t LiveStreamStopped;
// "K29 connect" was sent and no live line has arrived since. While it is armed, the first
// live line marks the ECU connected again (no full read, no sound) when the link was not
// lost and no log is recorded, played or paused. "K29 stop", a new connection attempt and
// that first line disarm it.
extern int32_t LiveStreamRestartArmed;

// A link silent for longer than this (milliseconds) is lost; exactly this is not yet.
inline constexpr int32_t LinkLostTimeoutMs = 6000;

// The two sounds: 1 marks a status reply of the ECU, 2 a lost link or a missing ECU.
inline constexpr int ChimeSound = 1;
inline constexpr int DingSound = 2;
// Plays sound 1 and notes it in ChimePlayed.
void PlayChime();

// The state of a connection that waits for a full read: not connected, waiting, no
// answer yet, nothing read. A connection the program starts and a full read the ECU
// starts on its own begin alike.
void ResetForFullRead();

// ---- A link lost and heard again: the one rule of both receivers -------------------------------
// The normal receiver and the power-mode receiver decide alike when the link is lost and when
// it is heard again; what each does besides (the full read, the load window) stays with it.
//
// On a receiver call that found no byte waiting: a connected link silent for longer than
// LinkLostTimeoutMs is lost (not connected, a new read pending, sound 2). True when this call
// marked it lost.
bool MarkLinkLostAfterSilence();
// A line heard while the link stands lost (not connected, a read pending): the ECU is
// connected again and streams on its own, so whatever silence was asked of it is over and
// its silence counts from this line on; sound 1. ReconnectPending stays as it is: the read
// it stands for is asked by the normal receiver's reconnect rule, and in power-meter mode it
// waits for the power window's end. True when this call marked the link heard again.
bool MarkLinkHeardAgain();

}  // namespace k29
