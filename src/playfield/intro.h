#pragma once

// The wireframe logo that opens the program.
void PlayIntro();
