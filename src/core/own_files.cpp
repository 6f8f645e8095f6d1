#include "core/own_files.h"

#include "menus/settings.h"
#include "platform/machine/ascii.h"
#include "playfield/level_files.h"
#include "results/high_scores.h"
#include "results/save_files.h"

bool IsOwnGameFile(std::string_view name) {
  if (SameIgnoringCase(name, SettingsFile) || SameIgnoringCase(name, SlotFile) || SameIgnoringCase(name, HighScoreFile))
    return true;
  for (int slot = 1; slot <= SlotCount; ++slot)
    if (SameIgnoringCase(name, SaveFileName(slot))) return true;
  return IsLevelFileName(name);
}
