#pragma once

// Lets the players save the running game into a slot.
void SaveGameScreen();
