// The settings and setup.cfg.
#pragma once

void InitSettings();
void SaveSettings();
void DefaultKeyBindings();
void DefaultColours();
