// Helpers shared by the weapon files.
#include "tanks/weapons_local.h"

#include "game/level.h"

namespace weapons {

bool split_mode() { return game_mode == GAME_MODE_SPLIT_BATTLE || game_mode == GAME_MODE_SPLIT_RACE; }

}  // namespace weapons
