/*
 * Holds the shared link state and its transitions: ResetForFullRead starts a connection afresh,
 * MarkLinkLostAfterSilence arms ReconnectPending, and MarkLinkHeardAgain needs that flag to bring
 * the link back.
 */
#include "ecu_link/link_state.h"

#include "platform/host.h"

namespace k29 {

int32_t EcuConnected = 0;
int32_t PowerMeterMode = 0;
int32_t ProgressCount = 0;

int32_t WaitingForEcu = 0;
int32_t EcuHasClock = 0;
int32_t ReconnectPending = 0;
int32_t PowerMeterOffSentAtMs = 0;
int32_t ChimePlayed = 0;
int32_t FullReadComplete = 0;
int32_t EcuLoadWindowOpen = 0;
int32_t SerialNumberReceived = 0;

int32_t LiveStreamStopped = 0;
int32_t LiveStreamRestartArmed = 0;

int32_t NoAnswerTimer = 0;
int32_t LinkSilenceTimer = 0;
int32_t ReceivedLineCount = 0;
int32_t TransferErrorCount = 0;

void ResetForFullRead() {
  WaitingForEcu = 1;
  EcuConnected = 0;
  NoAnswerTimer = 0;
  FullReadComplete = 0;
  ProgressCount = 0;
  ReconnectPending = 0;
}

void PlayChime() {
  plat::PlaySound(ChimeSound);
  ChimePlayed = 1;
}

bool MarkLinkLostAfterSilence() {
  if (EcuConnected != 1 || LinkSilenceTimer <= LinkLostTimeoutMs) return false;
  // Makes the next call return early, so one loss gives one sound while LinkSilenceTimer stays
  // high.
  EcuConnected = 0;
  ReconnectPending = 1;
  plat::PlaySound(DingSound);
  return true;
}

bool MarkLinkHeardAgain() {
  // ResetForFullRead clears ReconnectPending, so a fresh connection's first line does not count as
  // heard again.
  if (EcuConnected != 0 || ReconnectPending != 1) return false;
  EcuConnected = 1;
  LiveStreamStopped = 0;
  PlayChime();
  return true;
}

}  // namespace k29
