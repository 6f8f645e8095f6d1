// The headless backend: no window, the screen in memory, a virtual clock and
// keys from a script.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine/verdict.h"

class Backend;

// Starts a fresh headless run from the text of a key script: a new machine
// (graphics reset, keyboard buffer empty, text screen blank, generator at its
// first seed) with the clock at 0. Shots are written relative to shotDir.
// Well when the script was taken, otherwise failed with a one-line reason.
Verdict StartHeadless(std::string_view script, const std::filesystem::path& shotDir = ".");
// The same from a script already read (and found whole).
struct KeyScript;
void StartHeadless(const KeyScript& script, const std::filesystem::path& shotDir = ".");
// ... with its shots as planned (a replay's, with --shots-every). The script
// is taken over, so a long replay's events are held once.
struct ShotPlan;
void StartHeadless(KeyScript script, const ShotPlan& shots);
bool IsHeadless();

