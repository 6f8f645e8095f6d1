/*
 * Turns the survival ticks of a siege game into one result line and shows it in a box until a key
 * is pressed. The line carries its own screen position, so the drawing step needs no cases for the
 * different texts.
 */
#include "results/game_over.h"

#include "core/game_state.h"
#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/timer.h"
#include "playfield/bevel_box.h"

PlacedText GameResultMessage() {
  const auto t1 = Game.SurvivalTicks[1], t2 = Game.SurvivalTicks[2], t3 = Game.SurvivalTicks[3];
  if (Game.PlayerCount <= 1) return {"PELI LOPPUI", 300, 270};
  if (Game.PlayerCount == 2) {
    if (t1 > t2) return {"PELAAJA 1 VOITTI", 330, 270};
    if (t2 > t1) return {"PELAAJA 2 VOITTI", 330, 270};
    return {"TASAPELI", 340, 270};
  }
  if (t1 > t2 && t1 > t3) return {"PELAAJA 1 VOITTI", 330, 270};
  if (t2 > t1 && t2 > t3) return {"PELAAJA 2 VOITTI", 330, 270};
  if (t3 > t1 && t3 > t2) return {"PELAAJA 3 VOITTI", 330, 270};
  // No single leader is left here, so the highest count is shared: 500, 500, 300 names players 1
  // and 2. Three equal counts fail each strict test and fall through to the draw.
  if (t1 == t2 && t1 > t3) return {"PELAAJAT 1 JA 2 JAKAVAT 1.SIJAN", 280, 270};
  if (t2 == t3 && t2 > t1) return {"PELAAJAT 2 JA 3 JAKAVAT 1.SIJAN", 280, 270};
  if (t1 == t3 && t1 > t2) return {"PELAAJAT 1 JA 3 JAKAVAT 1.SIJAN", 280, 270};
  return {"TASAPELI KAIKKIEN PELAAJIEN KESKEN", 265, 270};
}

void ShowGameResult() {
  if (Game.QuitRequested || !Game.SiegeMode) return;
  // The box of the end-of-attempt messages, at its place: the result replaces the last one.
  DrawBevelBox(250, 240, 550, 310);
  SetColor(0);
  const PlacedText message = GameResultMessage();
  OutTextXY(message.x, message.y, message.text);
  Delay(2000);
  while (KeyPressed()) ReadKey();  // keys of the pause do not close the box
  // Waits for a fresh key, since the queue was emptied just before.
  ReadKey();
}
