#include "support/test_support.h"

#include <gtest/gtest.h>

#include "platform/machine/graphics.h"
#include "platform/replay/headless.h"

void FreshGame(std::string_view script) {
  Game = GameState{};
  ASSERT_EQ(StartHeadless(script).Why(), "") << "script not taken";
}

std::uint64_t ScreenFingerprint() {
  std::uint64_t h = 14695981039346656037ull;
  for (const std::uint8_t b : ScreenPixels()) h = (h ^ b) * 1099511628211ull;
  return h;
}
