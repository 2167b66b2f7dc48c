// What the menus use of the race session: the session's choices (mode, class, course, tanks),
// the settings-and-progress file, the results of the last race and the championship state, the
// HUD texts, game sounds and music captions.
#pragma once

#include "game/gsound.h"
#include "game/hud_text.h"
#include "game/level.h"
#include "game/options.h"
#include "game/pause.h"
#include "game/race.h"
#include "game/settings.h"
#include "game/startup.h"
