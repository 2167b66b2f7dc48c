// Game sounds: engines, skids, horns, weapons and track events over the sound layer.
#pragma once

// The per-pass update of the game's sounds.
void gsound_step();
// Frees one of the game's sample lists (2: the front end's).
void gsound_free_list(int list);
