#include "playfield/intro.h"

void PlayIntro() {}
