// The window backend itself, on a real display. Run by the Window.* CTest
// entry under a virtual X display; skipped anywhere else, so a test run on a
// desktop opens no windows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/timer.h"
#include "platform/window.h"

namespace {

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("KIEMURA_WINDOW_TESTS") == nullptr) GTEST_SKIP() << "only under the virtual X display";
    const WindowStart start = StartWindow();
    ASSERT_EQ(start.error, "");
  }
  void TearDown() override { StopWindow(); }
};

// Speed 0 is "no wait": a Delay(0) takes the events and never sleeps.
TEST_F(RealWindow, DelayZeroNeverSleeps) {
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < 2000; ++i) Delay(0);
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_LT(took, std::chrono::milliseconds(200));
}

}  // namespace
