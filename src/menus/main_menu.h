#pragma once

// Returns when a game is to be played, started anew or loaded.
void MainMenu();
// The function keys of play in a box over the menu; any key closes it.
void GameKeysBox();
// The text screen the program leaves behind when it ends.
void ExitScreen();
// The end of the program: settings written, exit screen, status 0. The main
// menu's quit and the window's close both end here.
[[noreturn]] void QuitGame();
