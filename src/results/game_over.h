// The result box of a siege game.
#pragma once

#include "core/placed_text.h"

// The result line for PlayerCount and the survival counters: who stayed in
// longest, a shared first place or a draw; "PELI LOPPUI" for one player.
PlacedText GameResultMessage();
// Over the field screen after a siege game: the result, a two-second pause,
// then one key. Nothing for a normal game or one left with Esc.
void ShowGameResult();
