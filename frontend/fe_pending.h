// The menus' entry and the settings the front end keeps in the settings file. The front end's own
// header replaces this one.
#pragma once
#include <cstdint>

// (Re)enters the menus (the end of the start-up chain and of every race).
void enter_front_end();
// The saved paper style of the menus (0-5).
extern int32_t fe_paper_style;
// Tests: 0 keeps the stand-in menus from starting a race by themselves (1).
extern int fe_pending_autostart;
