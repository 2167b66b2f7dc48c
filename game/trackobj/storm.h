// The lightning storm (a timed flash of the sky, a jagged bolt of streaks in front of the camera
// and the thunder that follows), the scorch marks shells leave on the ground (a ring of the 24
// newest) and the reflections of a tank's lights on a wet road. The storm also owns the course's
// normal fog, which course loading and the explosions restore through it.
#pragma once
#include <cstdint>

#include "core/fix.h"
#include "graphics/particle.h"

struct sTank;
struct sTexture;

constexpr int BOLT_SEGMENTS_MAX = 104;
constexpr int SCORCH_MARKS = 24;

// ---- storm state ----------------------------------------------------------------------------------
extern int storm_on;              // the storm runs (the tanks' weather step switches it on)
extern int32_t storm_next_ms;     // ms until the next strike
extern int32_t storm_flash_ms;    // 0 no strike; else ms since the strike began
extern int32_t storm_thunder_ms;  // ms until the thunder of the last strike, 0 none
extern sVector bolt_start;
extern int bolt_quadrant;  // 0 +z, 1 +x, 2 -z, 3 -x from the camera
extern uint8_t bolt_streaks[BOLT_SEGMENTS_MAX];
extern int bolt_streak_count;
extern int bolt_drawn;
extern sStreak bolt_segment;
// Scorch marks.
extern sTexture *scorch_texture;
extern uint8_t scorch_ring[SCORCH_MARKS];
extern int scorch_oldest, scorch_next, scorch_count;

// Once per race frame.
void storm_update();
// Storm off, fog back to normal, timers reset.
void storm_reset();
// The course's normal fog, and the flash's white fog ("swamp" only).
void storm_restore_sky();
void storm_flash_sky();
// Removes a drawn bolt from the streak table.
void storm_free_bolt();
// Course load: the crater texture and an empty ring.
void scorch_init();
// A scorch mark on the ground under the point (x and z).
void scorch_add(const sVector *point);
// Once per tank step: the reflections of the tank's brake or reverse lights in the rain.
void wet_reflections_draw(sTank *tank);
void wet_reflections_free(sTank *tank);
