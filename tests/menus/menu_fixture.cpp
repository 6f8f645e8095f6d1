/*
 * Puts a game on a key script and draws the pictures a menu's screen is judged by. A test runs its
 * menu, then calls TakeScreen, which keeps the pixels and clears the screen, so the Expected
 * functions draw on that same screen before SameRegion compares the two buffers. Those functions
 * share one current colour and text style with the menus, so they set their own before they draw.
 */
#include "menu_fixture.h"

#include "menus/settings.h"
#include "support/test_support.h"

void MenuTest::Start(std::string_view script) {
  FreshGame(script);
  InitSettings();
}

ScreenBuffer TakeScreen() {
  // The pixels have to be taken before the reset and ClearDevice, which wipe the picture under
  // test.
  const ScreenBuffer shown = ScreenPixels();
  ResetGraphics();
  SetColor(15);
  SetBkColor(0);
  ClearDevice();
  return shown;
}

::testing::AssertionResult SameRegion(const ScreenBuffer& shown, const ScreenBuffer& expected, int x1, int y1, int x2,
                                      int y2) {
  int differing = 0;
  std::string first;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      // Pixels lie row by row: (2, 1) is at ScreenWidth + 2.
      const auto i = static_cast<std::size_t>(y * ScreenWidth + x);
      if (shown[i] == expected[i]) continue;
      if (differing++ == 0) {
        first = '(';
        first += std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(shown[i]) + ", not " +
                 std::to_string(expected[i]);
      }
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ, first " << first;
}

void ExpectedBevel(int x1, int y1, int x2, int y2) {
  for (int i = 0; i <= 10; ++i) {
    SetColor(16 + i);
    Rectangle(x1 + i, y1 + i, x2 - i, y2 - i);
  }
  SetColor(26);
  // The button from (250, 110) to (550, 150) has its rows 120 to 140 filled from x = 260 to 540.
  for (int y = y1 + 10; y <= y2 - 10; ++y) Line(x1 + 10, y, x2 - 10, y);
}

void ExpectedButtons(int count) {
  for (int m = 1; m <= count; ++m) ExpectedBevel(250, 60 * m + 50, 550, 60 * m + 90);
}

void ExpectedFrame(int button) {
  SetColor(14);
  // The frame lies outside the bevel, two pixels off at the left, top and bottom and one at the
  // right, so it covers no pixel of the button.
  Rectangle(248, 60 * button + 48, 551, 60 * button + 92);
}

void ExpectedTitle(std::string_view text, int x, int size) {
  SetColor(15);
  SetTextStyle(TriplexFont, HorizDir, size);
  OutTextXY(x, 1, text);
  SetTextStyle(DefaultFont, HorizDir, 1);
}

void ExpectedText(int x, int y, std::string_view text, int colour) {
  SetColor(colour);
  SetTextStyle(DefaultFont, HorizDir, 1);
  OutTextXY(x, y, text);
}

void ExpectedButtonText(int button, std::string_view text, int x, int colour) {
  // Button 2 has its text at y = 187, 17 rows below its top edge at 170.
  ExpectedText(x, 60 * button + 67, text, colour);
}

void ExpectedHelpLine() {
  ExpectedText(150, 565, "Liiku valikossa \x18 ja \x19 n\x84pp\x84imill\x84. Tee valinta \x1a tai \x1b nappaimell\x84.", 15);
}

void ExpectedMainMenu(int selection, std::string_view mode, int modeX, std::string_view levelSet) {
  ExpectedButtons(7);
  ExpectedTitle("Kiemurakilpa", 153, 8);
  ExpectedButtonText(1, "ALOITA PELI", 350);
  ExpectedButtonText(2, mode, modeX);
  ExpectedButtonText(3, levelSet, 346);
  ExpectedButtonText(4, "ASETUKSET", 358);
  ExpectedButtonText(5, "LATAA PELI", 354);
  ExpectedButtonText(6, "TIETOJA", 366);
  ExpectedButtonText(7, "POISTU", 370);
  ExpectedHelpLine();
  ExpectedFrame(selection);
}
