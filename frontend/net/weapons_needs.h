// What the weapons (shells, mines, power-ups) call of the network game.
#pragma once
#include "frontend/net/net.h"
