// A fixture for tests that run the program's own start-up, windows and link: a fresh
// base folder, no ECU port unless the test provides one, a fake clock and clean state.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/pty_fixture.h"

namespace k29::testing {

using k29::test::ScopedEnv;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The base folder of this test (with trailing separator).
  const std::string& Base() const { return base_; }
  std::string ReadFile(const std::string& path) const;
  void WriteFile(const std::string& path, const std::string& bytes) const;

 private:
  std::string base_;
  std::unique_ptr<ScopedEnv> baseEnv_;
  std::unique_ptr<ScopedEnv> comEnv_;
};

// Resets the program-wide state a test may have changed.
void ResetProgramState();

// F4 on the launcher ("Save to ECU") with the boxes asked recorded afresh
// (plat::test::AskedBoxes) and its lines on standard error kept out of the test's output.
void SaveToEcuFromTheLauncher();

}  // namespace k29::testing
