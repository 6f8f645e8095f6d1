#include "results/high_scores.h"

// The high-score table comes later.
void ShowHighScores() {}
