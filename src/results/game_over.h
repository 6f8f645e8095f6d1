#pragma once

// The result box of a siege game.
void ShowGameResult();
