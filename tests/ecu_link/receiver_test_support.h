// A fixture for the receiver's tests: every piece of state the receiver reads or writes
// starts from zero, the bytes come from memory instead of the port, and the editors of the
// terminal and the error list are replaced by a list of inserted lines.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/window_loop.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/receiver.h"
#include "ecu_link/statistics_lines.h"
#include "live/live_state.h"
#include "platform/test_hooks.h"
#include "tuning/tuning_state.h"

namespace k29::test {

// Bytes the fake ECU has sent and the receiver has not read yet.
struct FakeEcuInput {
  std::string bytes;
  std::size_t next = 0;
  int failuresLeft = 0;  // reads that fail before the next one succeeds
  int reads = 0;
};
inline FakeEcuInput& FakeInput() {
  static FakeEcuInput input;
  return input;
}

inline int32_t FakeInputCount() {
  const FakeEcuInput& in = FakeInput();
  return static_cast<int32_t>(in.bytes.size() - in.next);
}

inline int32_t FakeRead(uint8_t* buffer, int32_t count) {
  FakeEcuInput& in = FakeInput();
  ++in.reads;
  if (in.failuresLeft > 0) {
    --in.failuresLeft;
    return 0;
  }
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), in.bytes.size() - in.next);
  std::memcpy(buffer, in.bytes.data() + in.next, n);
  in.next += n;
  return static_cast<int32_t>(n);
}

// Lines inserted at the top of the editors, oldest first.
inline std::vector<std::pair<int, std::string>>& EditorInserts() {
  static std::vector<std::pair<int, std::string>> inserts;
  return inserts;
}
inline void RecordEditorInsert(int gadget, const std::string& text) {
  EditorInserts().emplace_back(gadget, text);
}

inline void ResetLinkState() {
  EcuConnected = PowerMeterMode = ProgressCount = 0;
  WaitingForEcu = EcuHasClock = ReconnectPending = ChimePlayed = PowerMeterOffSentAtMs = 0;
  FullReadComplete = EcuLoadWindowOpen = SerialNumberReceived = 0;
  NoAnswerTimer = LinkSilenceTimer = ReceivedLineCount = TransferErrorCount = 0;
  LiveStreamStopped = LiveStreamRestartArmed = 0;
  SetupReloadRequest = SwitchFlagsRefresh = 0;
  TerminalEchoOn = ErrorListEchoOn = 0;
  TerminalRowText.clear();
  TerminalRowTokenCount = TerminalLineNumber = 0;
  CurrentWindow = 0;
}

class ReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::test::ResetHooks();
    plat::test::ClearAskedBoxes();
    ResetLinkState();
    Live = LiveValues{};
    ClearCalibration();
    ClearStatistics();
    for (const RecordDescriptor& d : MapCatalogue()) {
      std::ranges::fill(RecordValues(d), 0);
    }
    FakeInput() = FakeEcuInput{};
    EcuInput = EcuByteSource{FakeInputCount, FakeRead};
    ResetEcuReceiver();
    RunEcuLoadProgressWindowHook = nullptr;
    EditorInserts().clear();
    InsertEditorLineAtTop = RecordEditorInsert;
  }

  void TearDown() override {
    UseEcuPortInput();
    UseToolkitEditors();
    RunEcuLoadProgressWindowHook = nullptr;
    ResetEcuReceiver();
  }

  // The ECU sends `bytes`; one receiver call takes them.
  static void Feed(std::string_view bytes) {
    FakeInput().bytes.append(bytes);
    ReceiveEcuLines();
  }
  // The ECU sends one line ended by CR.
  static void FeedLine(std::string_view line) { Feed(std::string(line) + "\r"); }

  static const std::vector<int>& Sounds() { return plat::test::PlayedSounds(); }
};

}  // namespace k29::test
