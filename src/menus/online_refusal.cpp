#include "menus/online_refusal.h"

#include "menus/menu_screen.h"
#include "platform/machine/cp437.h"
#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/online.h"

namespace {

// The help line's row, where the refusal stands.
void ClearHelpLine() {
  SetColor(0);
  for (int y = 565; y < 573; ++y) Line(0, y, ScreenWidth - 1, y);
}

}  // namespace

bool RefusedOnline() {
  if (!OnlineGame()) return false;
  ClearHelpLine();
  SetTextStyle(DefaultFont, HorizDir, 1);
  SetColor(12);
  OutTextXY(150, 565, Cp437("Ei verkkopelissä. Paina näppäintä."));
  if (ReadKey() == 0) ReadKey();  // an extended key whole
  ClearHelpLine();
  HelpLine(15);
  return true;
}

int SlowestSpeed() { return OnlineGame() ? 1 : 0; }
