/*
 * Runs the settings menu and the extra settings menu on key scripts, then checks the values left
 * in Game and the whole screen. The expected pictures take their texts from Game as it stands
 * after the run, so a test compares the values with its own numbers as well. A script that runs
 * out leaves the menu open with its picture on the screen, while one that leaves the menu makes it
 * return, which Run accepts only when told so.
 */
#include <gtest/gtest.h>

#include <string>

#include "menu_fixture.h"
#include "menus/settings_menus.h"
#include "platform/machine/cp437.h"

namespace {

class SettingsMenus : public MenuTest {};

// The settings menu as it stands after its entry, with the texts of the
// given values and the frame on the selected button.
void ExpectedSettingsMenu(int selection) {
  ExpectedFrame(selection);
  ExpectedTitle("Asetukset", 213, 8);
  ExpectedHelpLine();
  ExpectedButtons(7);
  // A speed above 50 is written in colour 3, and 50 or less in 0. Growth below 20 and fewer than 5
  // layers are marked the same way further down.
  ExpectedButtonText(1, "NOPEUS : " + std::to_string(Game.Speed), 350, Game.Speed > 50 ? 3 : 0);
  ExpectedButtonText(2, Cp437("NÄPPÄIMET"), 358);
  ExpectedButtonText(3, Game.GridVisible ? "APURUUDUKKO : ON" : "APURUUDUKKO : OFF", 330);
  // The top value, 50, is shown as a word instead of a number, and is not marked.
  if (Game.Growth == 50)
    ExpectedButtonText(4, "MADON KASVAMINEN : LOPUTON", 320);
  else
    ExpectedButtonText(4, "MADON KASVAMINEN : " + std::to_string(Game.Growth), 320, Game.Growth < 20 ? 3 : 0);
  ExpectedButtonText(5, Cp437("VÄRIT"), 374);
  ExpectedButtonText(6, Cp437("LISÄASETUKSET"), 348);
  ExpectedButtonText(7, "POISTU", 370);
}

void ExpectedExtraMenu(int selection) {
  ExpectedFrame(selection);
  ExpectedTitle(Cp437("Lisäasetukset"), 195, 7);
  ExpectedHelpLine();
  ExpectedButtons(5);
  if (Game.TopView)
    ExpectedButtonText(1, Cp437("KUVAKULMA : YLHÄÄLTÄ"), 320);
  else
    ExpectedButtonText(1, "KUVAKULMA : SIVUSTA", 324);
  // The text is about dying at the edges, so it reads POIS when WrapAtEdges is true.
  ExpectedButtonText(2, Game.WrapAtEdges ? " SIVUIHIN KUOLEMINEN : POIS" : Cp437("SIVUIHIN KUOLEMINEN : PÄÄLLÄ"), 288);
  ExpectedButtonText(3, Game.LayerJump ? " KERROSHYPPY : POIS" : Cp437("KERROSHYPPY : PÄÄLLÄ"), 320);
  ExpectedButtonText(4, "KERROKSIA : " + std::to_string(Game.LayerCount), 348, Game.LayerCount < 5 ? 3 : 0);
  ExpectedButtonText(5, "POISTU", 376);
}

TEST_F(SettingsMenus, SpeedGrowthAndGridStepWrapAndMark) {
  struct Case {
    const char* what;
    int speed, growth;
    const char* keys;
    int speedAfter, growthAfter;
    bool grid;
    int selection;
  };
  // Speed runs from 0 to 100 and growth from 1 to 50, both wrapping at either end. A P in a text
  // line acts as the Down arrow, so "text PPP" moves from button 1 to button 4. The grid has two
  // states, so three presses from OFF end at ON.
  const Case cases[] = {
      {"speed 0 left", 0, 20, "key Left\n", 100, 20, false, 1},
      {"speed 100 right", 100, 20, "key Right\n", 0, 20, false, 1},
      {"speed Enter", 50, 20, "key Enter\n", 51, 20, false, 1},
      {"speed Esc changes nothing", 50, 20, "key Esc\n", 50, 20, false, 1},
      {"speed 51 marked, 50 not", 51, 20, "key Left\n", 50, 20, false, 1},
      {"growth 49 right", 50, 49, "text PPP\nkey Right\n", 50, 50, false, 4},
      {"growth 50 right", 50, 50, "text PPP\nkey Right\n", 50, 1, false, 4},
      {"growth 1 left", 50, 1, "text PPP\nkey Left\n", 50, 50, false, 4},
      {"growth 20 left is marked", 50, 20, "text PPP\nkey Left\n", 50, 19, false, 4},
      {"growth Enter", 50, 19, "text PPP\nkey Enter\n", 50, 20, false, 4},
      {"grid Enter", 50, 20, "text PP\nkey Enter\n", 50, 20, true, 3},
      {"grid left and right", 50, 20, "text PP\nkey Left\nkey Right\nkey Right\n", 50, 20, true, 3},
      {"space dropped", 50, 20, "key Space\nkey Space\n", 50, 20, false, 1},
      {"up wraps to the last", 50, 20, "key Up\n", 50, 20, false, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.keys);
    // Set after Start, because InitSettings in it would overwrite them with the stored values.
    Game.Speed = static_cast<std::int16_t>(c.speed);
    Game.Growth = static_cast<std::int16_t>(c.growth);
    // The Esc case leaves the menu, so a return is allowed; the other scripts run out inside it.
    Run(SettingsMenu, true);
    EXPECT_EQ(Game.Speed, c.speedAfter);
    EXPECT_EQ(Game.Growth, c.growthAfter);
    EXPECT_EQ(Game.GridVisible, c.grid);
    // The delay is 15 times the speed, so 750 belongs to the stored speed of 50 and must not move
    // with the speed chosen here.
    EXPECT_EQ(Game.TickDelay, 750) << "a speed takes effect with the next game";
    if (std::string(c.keys) == "key Esc\n") continue;  // the menu has ended
    const ScreenBuffer shown = TakeScreen();
    ExpectedSettingsMenu(c.selection);
    EXPECT_TRUE(SameRegion(shown, ScreenPixels()));
  }
}

TEST_F(SettingsMenus, ExtraSettingsSwitchAndStep) {
  struct Case {
    const char* what;
    const char* keys;
    bool top, wrap, jump;
    int layers;
    int selection;
  };
  // Each switch has two states, so Left pressed twice ends where it began. Layers run from 1 to 5:
  // Right from 5 gives 1, and Left from there gives 5 again. There are five buttons, so five steps
  // down from the first come back to it.
  const Case cases[] = {
      {"the defaults", "", false, true, true, 5, 1},
      {"view Enter", "key Enter\n", true, true, true, 5, 1},
      {"view left twice", "key Left\nkey Left\n", false, true, true, 5, 1},
      {"edges right", "key Down\nkey Right\n", false, false, true, 5, 2},
      {"jump Enter", "text PP\nkey Enter\n", false, true, false, 5, 3},
      {"layers Enter changes nothing", "text PPP\nkey Enter\n", false, true, true, 5, 4},
      {"layers left", "text PPP\nkey Left\n", false, true, true, 4, 4},
      {"layers right wraps", "text PPP\nkey Right\n", false, true, true, 1, 4},
      {"layers 1 left wraps", "text PPP\nkey Right\nkey Left\n", false, true, true, 5, 4},
      {"down wraps to the first", "text PPPPP\n", false, true, true, 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one directory, but InitSettings puts these settings back to their defaults,
    // so a switch thrown in one case does not reach the next.
    Start(c.keys);
    // No script here leaves the menu, so a return fails the test.
    Run(ExtraSettingsMenu);
    EXPECT_EQ(Game.TopView, c.top);
    EXPECT_EQ(Game.WrapAtEdges, c.wrap);
    EXPECT_EQ(Game.LayerJump, c.jump);
    EXPECT_EQ(Game.LayerCount, c.layers);
    const ScreenBuffer shown = TakeScreen();
    ExpectedExtraMenu(c.selection);
    EXPECT_TRUE(SameRegion(shown, ScreenPixels()));
  }
}

TEST_F(SettingsMenus, EscOnAnyButtonOpensNothingAndLeaves) {
  for (int button = 1; button <= 5; ++button) {
    SCOPED_TRACE(button);
    // Builds button - 1 steps down and then Esc: button 3 gives "text PP", a line end and "key
    // Esc". For button 1 the text is empty and the selection stays put.
    Start(std::string(static_cast<std::size_t>(button - 1), 'P').insert(0, "text ") + "\nkey Esc\n");
    Run(ExtraSettingsMenu, true);
    EXPECT_FALSE(Game.TopView);
    EXPECT_TRUE(Game.WrapAtEdges);
    EXPECT_TRUE(Game.LayerJump);
    EXPECT_EQ(Game.LayerCount, 5);
  }
  for (int button = 1; button <= 7; ++button) {
    SCOPED_TRACE(button);
    Start(std::string(static_cast<std::size_t>(button - 1), 'P').insert(0, "text ") + "\nkey Esc\n");
    Run(SettingsMenu, true);  // no editor or menu waits for a key
    EXPECT_EQ(Game.Speed, 50);
    EXPECT_EQ(Game.Growth, 20);
    EXPECT_FALSE(Game.GridVisible);
  }
  EXPECT_FALSE(dir.Read("setup.cfg").empty());
}

// Each screen opened from the settings menu hands it back whole, the
// selection where it was; leaving it hands the main menu its layout.
TEST_F(SettingsMenus, WayBackRedrawsTheCallersScreen) {
  struct Case {
    const char* what;
    const char* keys;
    int selection;
  };
  // Enter, Right and Left each open a screen in one of these cases. In the second, Up wraps from
  // the first extra button to the fifth, POISTU, and Enter there leads back.
  const Case cases[] = {
      {"extra settings, Esc", "text PPPPP\nkey Enter\nkey Enter\nkey Esc\n", 6},
      {"extra settings, POISTU", "text PPPPP\nkey Right\nkey Up\nkey Enter\n", 6},
      {"key editor", "key Down\nkey Left\nkey Esc\n", 2},
      {"colour editor", "text PPPP\nkey Enter\nkey Esc\n", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.keys);
    // The settings menu must still be waiting for a key when the script runs out; had Esc closed
    // it along with the inner screen, Run would fail the test.
    Run(SettingsMenu);
    const ScreenBuffer shown = TakeScreen();
    ExpectedSettingsMenu(c.selection);
    EXPECT_TRUE(SameRegion(shown, ScreenPixels()));
  }

  // Up wraps from button 1 to button 7, POISTU, and Enter leaves the menu.
  Start("key Up\nkey Enter\n");
  Run(SettingsMenu, true);
  const ScreenBuffer shown = TakeScreen();
  // Only the title and the blank buttons are expected: on return the screen holds no button texts,
  // help line or frame.
  ExpectedTitle("Kiemurakilpa", 153, 8);
  ExpectedButtons(7);
  EXPECT_TRUE(SameRegion(shown, ScreenPixels()));
}

}  // namespace
