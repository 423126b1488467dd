// A pseudo-terminal that stands in for the ECU's end of the serial line. The program
// opens the slave side as its COM port ($K29_COM<n> points at it); the test reads what
// the program wrote and writes what the ECU would send on the master side.
#pragma once

#include <termios.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace k29::test {

class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  const std::string& slavePath() const { return slavePath_; }

  // Points $K29_COM<n> at the slave; the previous value comes back on destruction.
  void PointComPortAt(int n = 1);

  // Everything the program wrote that arrives within `ms` milliseconds.
  std::string ReadFor(int ms);
  // Reads until `count` bytes arrived or `timeoutMs` passed; returns what arrived.
  std::string ReadExactly(size_t count, int timeoutMs = 2000);
  // Discards what the program wrote so far.
  void Drain();
  // Writes bytes from the far end (as the ECU sends them); false when not all went.
  bool WriteFarEnd(std::string_view bytes);

  // The slave's current terminal settings (what the program's port ends up with).
  std::optional<termios> SlaveSettings() const;
  // Puts the slave into a cooked, 9600-baud state, so a later open has to change it.
  void MakeSlaveCooked();
  // Fills the queue from the program towards the far end until it takes no more, so
  // that the program's next write finds nobody draining it. Returns the bytes queued.
  size_t FillProgramOutput();

 private:
  int master_ = -1;
  int slave_ = -1;  // held open so the line outlives the program's own opens
  std::string slavePath_;
  std::string comVariable_;
  std::optional<std::string> previousCom_;
};

// Sets an environment variable for the life of the guard, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// A test with a pseudo-terminal behind COM1.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok()) << "no pseudo-terminal available";
    pty.PointComPortAt(1);
  }
  PseudoTerminal pty;
};

}  // namespace k29::test
