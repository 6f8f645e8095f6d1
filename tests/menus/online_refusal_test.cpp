#include "menus/online_refusal.h"

#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "menus/colour_editor.h"
#include "menus/key_editor.h"
#include "menus/settings_menus.h"
#include "platform/machine/cp437.h"
#include "platform/machine/online.h"

namespace {

class OnlineRefusal : public MenuTest {
 protected:
  OnlineRefusal() { SetOnlineGame(true); }
  ~OnlineRefusal() override { SetOnlineGame(false); }
};

// The key editor and the colour editor, online, show the refusal on the help
// line, change nothing, and after a key the help line is back.
TEST_F(OnlineRefusal, TheKeyAndColourEditorsAreRefused) {
  const struct {
    const char* what;
    void (*editor)();
  } editors[] = {{"key editor", KeyEditor}, {"colour editor", ColourEditor}};
  for (const auto& e : editors) {
    SCOPED_TRACE(e.what);
    // Keys that would change a binding or a colour, if the editor were open.
    Start("");
    const GameState before = Game;
    Run(e.editor);
    const ScreenBuffer waiting = TakeScreen();
    ExpectedText(150, 565, Cp437("Ei verkkopelissä. Paina näppäintä."), 12);
    EXPECT_TRUE(SameRegion(waiting, ScreenPixels(), 0, 560, ScreenWidth - 1, 575));

    Start("key Right\nkey Enter\nkey x\n");
    Run(e.editor, true);
    EXPECT_EQ(Game.KeyBindings, before.KeyBindings);
    EXPECT_EQ(Game.ColourSettings, before.ColourSettings);
    const ScreenBuffer after = TakeScreen();
    ExpectedHelpLine();
    EXPECT_TRUE(SameRegion(after, ScreenPixels(), 0, 560, ScreenWidth - 1, 575));
  }
}

// Online the speed steps past 0 both ways: it has no waits to pace a net game.
TEST_F(OnlineRefusal, SpeedZeroIsPassedOver) {
  const struct {
    int speed;
    const char* keys;
    int after;
  } cases[] = {{1, "key Left\n", 100}, {100, "key Right\n", 1}, {2, "key Left\n", 1}};
  for (const auto& c : cases) {
    Start(c.keys);
    Game.Speed = static_cast<std::int16_t>(c.speed);
    Run(SettingsMenu, true);
    EXPECT_EQ(Game.Speed, c.after) << c.speed << " " << c.keys;
  }
}

}  // namespace
