// The settings-and-progress file tanksave.dat.
#pragma once

// Writes tanksave.dat (once the game data are loaded).
int save_settings();
