// The menus run in the test's own process: a fresh game with the settings of a
// first start in a directory of its own, a key script, and the screen judged
// against pictures drawn here with the graphics kernel alone.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/game_state.h"
#include "platform/machine/graphics.h"
#include "platform/machine/program.h"
#include "support/game_files.h"

class MenuTest : public ::testing::Test {
 protected:
  // A fresh game on the script, the settings of a first start in place.
  void Start(std::string_view script);

  // Runs the screen until the script runs out or the program ends; returns
  // the exit status when it ended, nothing when the script ran out, and fails
  // the test when the screen returned on its own and may not.
  template <typename Screen>
  std::optional<int> Run(Screen screen, bool mayReturn = false) {
    try {
      screen();
    } catch (const ScriptEnded&) {
      return std::nullopt;
    } catch (const ProgramExit& e) {
      return e.code;
    }
    EXPECT_TRUE(mayReturn) << "the screen returned";
    return std::nullopt;
  }

  TempGameDir dir;
};

// The screen as it stands, then a fresh one to draw the expected picture on.
ScreenBuffer TakeScreen();

// The pixels of the region that differ between the screen and the picture
// (the whole screen by default), with the first one named on failure.
::testing::AssertionResult SameRegion(const ScreenBuffer& shown, const ScreenBuffer& expected, int x1 = 0, int y1 = 0,
                                      int x2 = ScreenWidth - 1, int y2 = ScreenHeight - 1);

// Pictures drawn from the layout's own numbers.
void ExpectedBevel(int x1, int y1, int x2, int y2);  // eleven rectangles 16..26, filled 26
void ExpectedButtons(int count);                     // button m: (250, 60m + 50) - (550, 60m + 90)
void ExpectedFrame(int button);                      // (248, 60m + 48) - (551, 60m + 92) in 14
void ExpectedTitle(std::string_view text, int x, int size);
void ExpectedText(int x, int y, std::string_view text, int colour);
void ExpectedButtonText(int button, std::string_view text, int x, int colour = 0);
void ExpectedHelpLine();
// Each menu's buttons, texts, help line and frame as the menus show them.
void ExpectedMainMenu(int selection, std::string_view mode, int modeX, std::string_view levelSet);
