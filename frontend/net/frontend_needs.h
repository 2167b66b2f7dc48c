// What the menus use of the network game: sessions, connections, players, the lobby and its chat,
// the network results and the network settings.
#pragma once
#include <cstdint>

#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_prefs.h"
#include "frontend/net/net_session.h"

struct sGuiScreen;

// Renumbers the screen's tank items into the session's vehicle class (1-5 bronze, 6-10 silver,
// 11-15 gold).
void fe_class_tank_numbers(sGuiScreen *screen);
