// What the tank code calls of its neighbours that have no header of their own yet: the track
// objects (obstacle grid, Crush, Fall, the swamp beacon, the storm, wet-road reflections), the
// pause menu's catch-up switch, the HUD's start lights and the network game's tank messages.
// Each owner's header replaces its lines here when it arrives.
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "core/fix.h"

struct sTank;

// ---- track objects (game/) ------------------------------------------------------------------------
// The first obstacle the segment from start to end runs into (0 none), with the hit point and
// the contact normal (world); skip is not tested.
uint32_t obstacle_grid_collide(uint32_t skip, const sVector *start, const sVector *end, sVector *hit,
                               sVector *normal);
// An obstacle's minimum tank speed for a hit (0: always) and whether it is a Fall object with a
// shatter effect and fall flags (its knocks do not rumble).
int32_t obstacle_min_act_speed(uint32_t obstacle);
int obstacle_is_soft_fall(uint32_t obstacle);
// The Crush object swept into between the two points, or 0; its extra ground height under a
// point.
uint32_t crush_segment_hit(const sVector *from, const sVector *to);
int32_t crush_height_at(uint32_t crush, const sVector *point);
// Stands a knocked-down Fall object up again.
void fall_reset(uint32_t id);
// The swamp beacon's step and drawing for a local player's tank.
void beacon_update(sTank *tank);
void beacon_draw(sTank *tank);
// The red or white reflections of a tank's lights on a wet road.
void wet_reflections_draw(sTank *tank);
void wet_reflections_free(sTank *tank);
// Stops a running lightning storm; the storm flag switches it on.
void storm_reset();
extern int storm_on;
// Every Fall object (for the lap's stand-up pass).
extern sList *fall_list;

// Where the segment from start to end meets the box (all in the box's frame): 0 not, 1 with the
// hit point and the face normal (4096 outwards), 2 when the start lies inside (hit := start).
int segment_box_intersect(const sVector *start, const sVector *end, const sVector *min, const sVector *max,
                          sVector *hit, sVector *normal);

// ---- network game (frontend/net/) ------------------------------------------------------------------
extern int net_option_flag;   // no plain shells in the network modes
extern int net_battle_state;  // 1 the local player lost the battle, 2 or more battle over
void net_send_race_finished();
void net_send_player_out();
