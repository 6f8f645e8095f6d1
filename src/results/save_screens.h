// The save screen "Tallenna peli" and the load screen "Lataa peli": the five
// slots and "POISTU" as a column of buttons, and beside it two panels with
// the values and a miniature of the level of the slot under the cursor.
#pragma once

#include <string_view>

// Lets the players save the running game into a slot; at most one save a visit.
void SaveGameScreen();
// Lets the players load a saved game; sets GameLoaded when one was loaded.
void LoadGameScreen();

// The frame both screens share: the buttons, the cursor on "POISTU", the panels.
void DrawSlotScreen();
// The values of slot N in the right panel and its level in the left one.
void ShowSlotInfo(int slot);
// The level of the given number text and set in the left panel, layer by
// layer, in the current view.
void DrawSlotPreview(std::string_view levelText, int layerCount, int levelSet);
