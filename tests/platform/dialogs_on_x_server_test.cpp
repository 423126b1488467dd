// Message boxes where the program alone decides the stacking: an X server without a window
// manager. The tests of tests/x_display run on an Xvfb this test starts for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/own_x_server.h"

namespace k29 {
namespace {

TEST(DialogsOnAnXServer, BoxesStandAboveTheirWindowsWithoutAWindowManager) {
  if (!test::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
  test::OwnXServer server;
  std::string why;
  ASSERT_TRUE(server.Start(&why)) << why;

  // Under the address sanitizer the keyboard-map library the toolkit's X connection loads
  // hands strndup a buffer without a terminating NUL, which the strict string check takes
  // for an overflow: that one check is off in the child, every other one stays.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string sanitizerOptions = std::string(sanitizer ? sanitizer : "") + ":strict_string_checks=0";
  const test::ChildRun run = test::RunChild(
      K29_X_DISPLAY_TESTS, {"--gtest_filter=DialogsOnX.*:UploadBoxOnX.*"},
      {{"DISPLAY", server.display()}, {"QT_QPA_PLATFORM", "xcb"}, {"ASAN_OPTIONS", sanitizerOptions}}, 110000);

  ASSERT_TRUE(run.started);
  // Both ran and passed: none was skipped or left out.
  const bool bothPassed =
      run.output.find("[  PASSED  ] 2 tests.") != std::string::npos && run.output.find("SKIPPED") == std::string::npos;
  EXPECT_TRUE(!run.timedOut && run.exitCode == 0 && bothPassed)
      << (run.timedOut ? "timed out; " : "") << "exit code " << run.exitCode << "\n" << run.output;
}

// Real input through the server's own pointer and keyboard, in bursts, on a bare server and with
// openbox on it: the tests of tests/x_display/input_on_x_test.cpp, once each way, each suite in a
// run of its own. `expected`: how many tests the suite holds, every one of which must pass.
void RunInputTestsOnX(const std::string& suite, int expected, bool manager) {
  if (!test::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
  if (!test::OpenboxInstalled()) GTEST_SKIP() << "openbox is not installed (scripts/setup.sh installs it)";
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string sanitizerOptions = std::string(sanitizer ? sanitizer : "") + ":strict_string_checks=0";
  test::OwnXServer server;
  std::string why;
  ASSERT_TRUE(server.Start(&why)) << why;
  test::OwnWindowManager openbox;
  if (manager) {
    ASSERT_TRUE(openbox.Start(server.display()));
  }
  const test::ChildRun run = test::RunChild(K29_X_DISPLAY_TESTS, {"--gtest_filter=" + suite + ".*"},
                                            {{"DISPLAY", server.display()},
                                             {"QT_QPA_PLATFORM", "xcb"},
                                             {"ASAN_OPTIONS", sanitizerOptions},
                                             {"K29_WINDOW_MANAGER", manager ? "1" : "0"}},
                                            110000);
  ASSERT_TRUE(run.started);
  const std::string passed = "[  PASSED  ] " + std::to_string(expected) + " tests.";
  const bool allPassed = run.output.find(passed) != std::string::npos && run.output.find("SKIPPED") == std::string::npos;
  EXPECT_TRUE(!run.timedOut && run.exitCode == 0 && allPassed)
      << (run.timedOut ? "timed out; " : "") << "exit code " << run.exitCode << "\n" << run.output;
}

TEST(InputOnAnXServer, FieldsWithoutAWindowManager) { RunInputTestsOnX("FieldsOnX", 4, false); }
TEST(InputOnAnXServer, FieldsWithOpenbox) { RunInputTestsOnX("FieldsOnX", 4, true); }
TEST(InputOnAnXServer, TheTuningWindowWithoutAWindowManager) { RunInputTestsOnX("TuningWindowOnX", 3, false); }
TEST(InputOnAnXServer, TheTuningWindowWithOpenbox) { RunInputTestsOnX("TuningWindowOnX", 3, true); }

}  // namespace
}  // namespace k29
