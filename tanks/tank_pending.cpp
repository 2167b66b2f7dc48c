// The entry points of the tanks while their code is being written.
#include "tanks/tank.h"

sClass *tank_class = nullptr;
sClass *plyrtank_class = nullptr;
sClass *aitank_class = nullptr;
int ai_model_slots[4][2];
int ai_models_created = 0;
int analog_steer_active = 0;
int32_t turret_lock_ms[2];
int turret_centring[2];
int turret_left_pressed = 0, turret_right_pressed = 0;
int moon_sky_shown = 0;
sBackground *normal_sky_backup = nullptr;
sBackground *moon_sky_backup = nullptr;
int tank_turret_light_course = 0;
int tank_headlight_course = 0;

// PENDING(tanks): creates the PlyrTank and activates it; until then none (0).
uint32_t new_plyrtank(int) { return 0; }
// PENDING(tanks): creates, loads and places the demo AITank; until then none (0).
uint32_t new_demo_aitank(const sVector *) { return 0; }
// PENDING(tanks): the hidden takeover AITank; until then none.
void new_takeover_aitank() {}
// PENDING(tanks): the takeover tank drives on for player 1; until then nothing.
void ai_take_over() {}
// PENDING(tanks): clears the AI model slots; until then nothing.
void aitank_reset_models() {}
// PENDING(tanks): every tank's first waypoint and progress; until then nothing.
void init_race_progress() {}
// PENDING(tanks): the rails warm-up of the AI tanks; until then nothing.
void aitank_rails_warmup() {}
// PENDING(tanks): the de-bunching test; until then nothing.
void aitank_find_nearest_tank(uint32_t) {}
// PENDING(tanks): nearby AI tanks raise their shields; until then nothing.
void aitank_shield_reaction(uint32_t) {}
// PENDING(tanks): AI tanks notice an explosion; until then nothing.
void aitank_notice_explosion(const sVector *, uint32_t) {}
// PENDING(tanks): turns the tank towards its gate; until then nothing.
void aitank_turn_to_waypoint(sTank *) {}
// PENDING(tanks): the glow sprites; until then none.
void load_tank_glows() {}
// PENDING(tanks): the tank-effect textures and slots; until then none.
void load_tankfx_textures() {}
// PENDING(tanks): the turbo flame shape; until then none.
void load_turbo_flame() {}
void reset_turbo_flame() {}
// PENDING(tanks): stops the tank's effects; until then nothing.
void tank_stop_effects(sTank *) {}
// PENDING(tanks): marks the tank wasted; until then nothing.
void tank_set_wasted(sTank *) {}
// PENDING(tanks): the wasted tank's explosions; until then nothing.
void tank_death(uint32_t) {}
// PENDING(tanks): the proxy's reduced step; until then nothing.
void tank_proxy_tick(sTank *) {}
// PENDING(tanks): packs the tank's network state; until then the buffer is left as it is.
int plyrtank_write_net_state(uint32_t id, intptr_t, intptr_t) { return static_cast<int>(id); }
