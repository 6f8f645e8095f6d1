#pragma once

// Returns when a game is to be played.
void MainMenu();
