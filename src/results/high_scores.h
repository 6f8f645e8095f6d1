#pragma once

// The table of the ten best scores, with name entry.
void ShowHighScores();
