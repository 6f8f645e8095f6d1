/*
 * Resets the shared Game before StartHeadless, whose empty return string means success.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include "platform/replay/headless.h"

void FreshGame(std::string_view script) {
  Game = GameState{};
  const auto error = StartHeadless(script);
  ASSERT_EQ(error, "") << "script not taken";
}
