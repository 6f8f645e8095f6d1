// The browser backend: the screen on the page's canvas, keys from the page's
// key events, the real clock; the game's waits yield to the browser through
// Asyncify, so the game loop stays as it is.
#pragma once

struct KeyScript;

// Builds a fresh machine run by the page; with a replay, the page watches it
// (keys from it, at its pace; Space, + and - and Esc steer the watching).
void StartBrowser(const KeyScript* replay = nullptr);
// What was drawn since the last showing (whole: the whole screen), to the canvas.
void ShowScreenChanges(bool whole = false);
// The text screen the game left, drawn on the canvas in its 16 colours.
void ShowTextScreenOnPage();
